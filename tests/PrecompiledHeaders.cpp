// Compiled only so that its library builds the test executables' precompiled headers (see
// vessa_test_headers in cmake/Subsystem.cmake).
