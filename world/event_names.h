// world/event_names.h: readable names of events and of key, mouse, Other and asynchronous event numbers.
#pragma once

#include <string>

std::string Event_GetName(int type, int number);
std::string Key_GetName(int key);
std::string MouseEvent_GetName(int number);
std::string OtherEvent_GetName(int number);
std::string AsyncEvent_GetName(int number);
