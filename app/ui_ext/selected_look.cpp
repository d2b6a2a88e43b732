#include "ui_ext/selected_look.h"

void HideSelectedLook(ui::ListContainerElement& row) {
    row.ApplyAttribute(L"selectednormalcolor", L"");
    row.ApplyAttribute(L"selectedhotcolor", L"");
    row.Invalidate();
}
