#pragma once

// Marks what an SDK library exports; everything else is built with hidden visibility.
#define SKYSDK_API __attribute__((visibility("default")))
