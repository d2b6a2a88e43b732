#pragma once

// Every control kind of the toolkit.
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/progress.h"
#include "ui/control/richedit.h"
#include "ui/control/scrollable_box.h"
#include "ui/control/scrollbar.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"
#include "ui/control/virtual_list_box.h"
#include "ui/core/box.h"
