// Requirement: a net requirement of the MRP: an item key needed at a department by a date.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct Requirement {};

}  // namespace tekro
