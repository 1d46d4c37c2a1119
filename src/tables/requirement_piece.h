// RequirementPiece: the part of one requirement that is attributed to one build.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct RequirementPiece {};

}  // namespace tekro
