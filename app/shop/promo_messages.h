#pragma once

// The promotion and content windows reach the main window through its private messages
// (settings reads, red dots, orders, the group-renewal windows), all sent synchronously;
// a pointer parameter is valid only during the call.
#include "core/model/window_messages.h"
