// Message boxes for a person: the box answerer of the Windows-call layer
// shown as Qt message boxes.
#pragma once

// Shows the box as a modal QMessageBox with the buttons of its kind and
// returns the button chosen. Without a running Qt application, on the
// offscreen platform, or with HDAEMON set, nobody can see the box: the
// layer's default answer is given instead.
int fwQtBoxAnswer(const char* text, const char* caption, unsigned type);

// Installs fwQtBoxAnswer as the process's box answerer.
void fwInstallQtBoxes();
