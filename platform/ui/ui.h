#pragma once

// The UI toolkit: resources, layout builder, controls and layouts.
#include "ui/control/all_controls.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/events.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/core/window_builder.h"
#include "ui/resource/global_manager.h"
#include "ui/resource/language.h"
