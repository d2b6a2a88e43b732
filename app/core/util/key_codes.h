#pragma once

// The Android key code of the few Windows virtual keys the phone window sends as keys
// (Backspace, Tab, Enter, Esc, the arrows, Delete); -1 for every other key.
int VkToAndroidKeyCode(unsigned virtualKey);
