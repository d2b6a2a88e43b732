#pragma once

// Hands the service API client the expired sign-in prompt: one message box with the
// service's text, title "提示" and the one button "STRING_OK"; the client starts no other
// prompt until the user has closed it. The box is owned by the window in front; with no
// window shown it stays above every window. UI thread, once the toolkit has started.
void InstallReloginPrompt();
