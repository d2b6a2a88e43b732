#pragma once

namespace ui {

// Toolkit lines in the process log, tagged "[ui]".
void UiLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void UiLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ui
