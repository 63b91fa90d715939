// The page's host (the web build): the surface on the page's canvas, the page's keys and
// pointer as PC keys and mouse driver states. The JavaScript side is host/web/sonoprobe.js.
#pragma once

#include "host/host.h"

extern const HostBackend host_web;
