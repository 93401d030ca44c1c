// Compiled only so that its library builds a precompiled header (see vessa_widget_headers and
// vessa_test_headers in cmake/Subsystem.cmake).
