#pragma once

#include <string>

// What the phone window tells the user when its phone's stream failed with `code`.
std::wstring SessionErrorText(int code);
