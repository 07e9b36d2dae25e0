// Counts the calling thread's allocations while a test watches; the program that links
// allocation_counter.cpp counts every operator new.
#pragma once

namespace AsyncTest {

void StartCountingAllocations();
// The allocations since the start.
int StopCountingAllocations();

}  // namespace AsyncTest
