#pragma once
// The search run's seams that tests reach: the body each task's thread runs, and the
// CPU that a task is placed on.
#include <cstdint>
#include <thread>

namespace kovalt {

struct Task;

// What a task's thread runs: the task's iterative deepening. Tests put a body of
// their own here (for instance one that throws) and restore it afterwards; it is read
// only by the thread that launches the tasks.
using TaskBody = void (*)(Task&);
extern TaskBody taskBody;

// Makes the thread that runs a task's body; throws (std::system_error, std::bad_alloc)
// when the system has no thread to give. Tests put one here that refuses some tasks.
using TaskLaunch = std::thread (*)(Task&, TaskBody);
extern TaskLaunch taskLaunch;

// The CPU for task `id` with `count` cores and an affinity of `offset` and `step`:
// offset + step * id, folded back below count when it is beyond. Computed in 64 bits,
// so that no offset or step overflows, and without dividing when count or step is 0.
// A thread is placed only on a CPU from 0 to count - 1.
int64_t taskCpu(int id, int count, int offset, int step);
inline bool placeable(int64_t cpu, int count) { return cpu >= 0 && cpu < count; }

}  // namespace kovalt
