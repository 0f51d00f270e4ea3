// startup.h — the start-up sequence and the loading screen's progress bar.
#pragma once

// Redraws the progress bar for a fraction 0..1 and shows it at once. Effects that build
// long tables during their initialisation (eclipse) call it to keep the bar moving.
void progress(float fraction);
