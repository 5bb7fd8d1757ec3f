// graphics/gr_services.h: what the shell's modal windows ask of the graphics device.
#pragma once

// Before a modal window: shows the main window the first time and leaves full screen.
void GR_D3D_ShowWindowAndReset();
