// Reserve: a quantity of one resource piece allocated to one requirement piece.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct Reserve {};

}  // namespace tekro
