// host/gpu/recording_device.h: what tests read from the recording device.
#pragma once

#include <string>
#include <vector>

class CGpuDevice;

// The calls a recording device has seen, one line each ("SetRenderState 7 1", "Clear 3 ff000000 1 0",
// handles as "#index" or "none"); getters are not recorded. Null when the device does not record.
std::vector<std::string>* GpuRecording_Calls(CGpuDevice* device);
// The device calls are forwarded to.
CGpuDevice* GpuRecording_Inner(CGpuDevice* device);
