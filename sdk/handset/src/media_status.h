#pragma once

namespace handset {

// The texts of the media status codes (QvMediaStatusCode, and 0 "success"), filled once
// when the library loads.
void BuildMediaStatusTable();
// The code's text; "" for a code that is not in the table.
const char* MediaStatusText(int code);

}  // namespace handset
