#pragma once

// Ends the UI loop once no embedded browser is open: at once when none is, otherwise it
// looks again every 0.5 s. UI thread only; the program then shuts down as usual.
void EndProgramWhenNoBrowser();
