#pragma once

// The UI toolkit: resources, layout builder, controls and layouts.
#include "ui/control/all_controls.h"
#include "ui/core/attribute_parse.h"
#include "ui/core/events.h"
#include "ui/core/ui_thread.h"
#include "ui/core/modal_loop.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui/core/window_impl_base.h"
#include "ui/comp/menu_wnd.h"
#include "ui/comp/window_ex.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/window_builder.h"
#include "ui/resource/global_manager.h"
#include "ui/resource/language.h"
