// ResourcePiece: the part of one resource that is attributed to one build.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct ResourcePiece {};

}  // namespace tekro
