#include "runtime/version.h"

const char* sonoprobe_version() { return SONOPROBE_VERSION; }

const char* sonoprobe_title() { return "Sonoprobe " SONOPROBE_VERSION; }
