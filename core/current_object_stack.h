// core/current_object_stack.h: the stack of script objects being written into (the collector's current owners).
#pragma once

class VxObjectBase;

// Does nothing while script objects are off.
void CurrentObjectStack_Push(VxObjectBase* object);
// Lowers a positive count by one.
void CurrentObjectStack_Pop();
// The innermost object, null when the stack is empty.
VxObjectBase* CurrentObjectStack_Top();

// Pushes on construction and pops at the end of its scope.
class CurrentObjectGuard {
public:
    explicit CurrentObjectGuard(VxObjectBase* object) : pushed_(Push(object)) {}
    ~CurrentObjectGuard() {
        if (pushed_) CurrentObjectStack_Pop();
    }
    CurrentObjectGuard(const CurrentObjectGuard&) = delete;
    CurrentObjectGuard& operator=(const CurrentObjectGuard&) = delete;

private:
    static bool Push(VxObjectBase* object);
    bool pushed_;
};
