#pragma once

// What the base library exports from its shared object.
#define BASE_API __attribute__((visibility("default")))
