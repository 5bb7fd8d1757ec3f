// world/event_names.h: readable names of events and of key, mouse, Other and asynchronous event numbers.
#pragma once

// Each result lives in a static buffer that stays valid until the next call of the same function.
const char* Event_GetName(int type, int number);
const char* Key_GetName(int key);
const char* MouseEvent_GetName(int number);
const char* OtherEvent_GetName(int number);
const char* AsyncEvent_GetName(int number);
