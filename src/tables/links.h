// The tables that row links point into, declared for the link types
// (core/index.h): a row names the table of each link by its row type.
#pragma once

namespace tekro {

struct Item;
struct Bom;
struct BomMaterial;
struct Route;
struct RouteOperation;
struct Resource;
struct BatchMaterial;
struct BatchOperation;
struct Wcg;
struct DdmrpStockBuffer;
struct MrpSchemeRaw;
struct Substitution;
struct Requirement;
struct Build;
// Planning keys, made when the tables are indexed (planning_data/).
struct ItemKey;
struct ItemKeyDept;
struct MrpScheme;
// A department: a position in `dept_ids`, the department identifiers
// numbered when the tables are indexed.
struct Dept;

}  // namespace tekro
