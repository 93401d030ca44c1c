#include "platform/QtTestEnvironment.h"

VESSA_QT_TEST_ENVIRONMENT();
