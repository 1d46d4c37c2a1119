// The read layouts of the input tables: column lists, field placement,
// defaults of absent values, parse errors and short lines. No database:
// the lines are built by hand with the 0x02 delimiter.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/row_reader.h"
#include "params/plan_params.h"
#include "planning_data/resource_state.h"
#include "support/copy_line.h"
#include "tables/batch_material.h"
#include "tables/batch_operation.h"
#include "tables/bom.h"
#include "tables/bom_material.h"
#include "tables/build.h"
#include "tables/ddmrp_stock_buffer.h"
#include "tables/item.h"
#include "tables/mrp_scheme.h"
#include "tables/resource.h"
#include "tables/route.h"
#include "tables/route_operation.h"
#include "tables/substitution.h"
#include "tables/wcg.h"
#include "tables/wcg_capacity.h"

namespace tekro {
namespace {

using Columns = std::vector<std::string_view>;

// The identifier text of all zeros: the default cases below feed it as a field and also expect it
// back wherever a non-optional identifier is read from a NULL or empty field.
constexpr std::string_view ZERO = "00000000-0000-0000-0000-000000000000";
// Nine identifiers, each one digit repeated, so a field read from the wrong column fails with a
// visibly different digit rather than a coincidental match.
constexpr std::string_view U1 = "11111111-1111-1111-1111-111111111111";
constexpr std::string_view U2 = "22222222-2222-2222-2222-222222222222";
constexpr std::string_view U3 = "33333333-3333-3333-3333-333333333333";
constexpr std::string_view U4 = "44444444-4444-4444-4444-444444444444";
constexpr std::string_view U5 = "55555555-5555-5555-5555-555555555555";
constexpr std::string_view U6 = "66666666-6666-6666-6666-666666666666";
constexpr std::string_view U7 = "77777777-7777-7777-7777-777777777777";
constexpr std::string_view U8 = "88888888-8888-8888-8888-888888888888";
constexpr std::string_view U9 = "99999999-9999-9999-9999-999999999999";

// Parses the identifier text into the Uid type the records hold, so expectations compare like with
// like.
Uid uid(std::string_view text) { return Uid::from_uid_str(text); }


// Builds one copy line from the given fields and reads it into a Row under default-constructed
// plan parameters, so every test here reads under the same settings; failures surface as a thrown
// Error or, for short lines and malformed identifiers, as a process exit with code 101.
template <class Row>
Row read(const std::vector<std::string_view>& fields) {
  return testing::read_copy_line<Row>(fields, PlanParams{});
}

// The database column names Row reads, in the order their fields must appear in a line, taken
// under the same default plan parameters as read().
template <class Row>
Columns columns() {
  return column_names_of<Row>(PlanParams{});
}

// One full, valid line per row type, every field distinct so that a field
// read from the wrong column shows.
const std::vector<std::string_view> ITEM_LINE = {U1, "A-100", "Корпус", "t"};
// The bom and route layouts read a single column each, so their full lines hold one identifier.
const std::vector<std::string_view> BOM_LINE = {U1};
const std::vector<std::string_view> ROUTE_LINE = {U1};
// Positions used by the cases below: norm at 4, norm_base at 5, characteristic_id at 3,
// material_name at 7.
const std::vector<std::string_view> BOM_MATERIAL_LINE = {U1, "3", U2, U3, "2500", "4", "Спецификация", "Лист"};
const std::vector<std::string_view> ROUTE_OPERATION_LINE = {U1, "2", U2, "010", U3, "3600", "5", U4};
// The last five numbers (500 is fixed_qty at 12) are batch minimum 10, maximum 900, multiplicity
// 5, tech losses quantity 2 and percent 150, which the read groups into size_constraints in that
// order.
const std::vector<std::string_view> MRP_SCHEME_LINE = {U1, U2, U3, U4, "2", U5, U6, "f", U7,
                                                       "86400", "3", "604800", "500", "10", "900",
                                                       "5", "2", "150"};
// Positions: line_number 7 at 0, parent_bom_id at 2, coefficient 1500 at 8, is_mutual "t" at 9 and
// is_permanent "f" at 10.
const std::vector<std::string_view> SUBSTITUTION_LINE = {"7", U1, U2, U3, U4, U5, U6, U7, "1500", "t", "f"};
// line_code_1c 12 sits last, at position 7; material_name at 2 and ordered_qty at 3 are the other
// replaced fields.
const std::vector<std::string_view> BATCH_MATERIAL_LINE = {U1, "2", "Пруток", "3000", "2500", U2, U3, "12"};
const std::vector<std::string_view> BATCH_OPERATION_LINE = {U1, "4", "020", U2, "7200", "1800", U3};
// Two flags with opposite values, "t" at 3 and "f" at 5, so swapping is_critical and is_five_days
// shows.
const std::vector<std::string_view> WCG_LINE = {U1, "WC-1", "Токарный участок", "t", "28800", "f"};
const std::vector<std::string_view> WCG_CAPACITY_LINE = {U1, U2, "2024-03-05 00:00:00", "14400"};
const std::vector<std::string_view> STOCK_BUFFER_LINE = {U1, U2, U3, "2024-03-01 00:00:00", "1000", "5000"};
// Twenty-five fields; positions 14 and 15 are the first basis pair (code "1" with an identifier),
// 16 and 17 the second (code "5" with text), and each pair becomes one MultiType field.
const std::vector<std::string_view> BUILD_LINE = {"12", "1", U1, "Заказ 12", "5000", "2024-04-01 12:00:00", U2,
                                                  U3, U4, U5, "Ц-1", U6, U7, "3", "1", U8, "5", "договор 7",
                                                  U9, U1, U2, "6", U3, "2", "9"};
// Twenty-four fields; tech_losses_qty 50 at 9, the basis pairs at 14 to 17, delivery_date at 18,
// and U7, U8, U9 at 21 to 23 for dept, source dept and scheme.
const std::vector<std::string_view> RESOURCE_LINE = {"21", "Остаток", "1", "A-100", U1, "Корпус", "5000", "1000",
                                                     "4000", "50", U2, U3, U4, U5, "1", U6, "5", "счёт 3",
                                                     "2024-03-02 08:00:00", "2024-03-01 00:00:00",
                                                     "2024-03-03 00:00:00", U7, U8, U9};

// The order here is the order fields must appear in a line, so inserting or moving a column shifts
// every later field and breaks the position-based cases below.
TEST(InputRowLayoutsTest, ColumnListsInReadOrder) {
  EXPECT_EQ(columns<Item>(), (Columns{"item_id", "item_code", "item_name", "is_integer"}));
  EXPECT_EQ(columns<Bom>(), (Columns{"bom_id"}));
  EXPECT_EQ(columns<Route>(), (Columns{"route_id"}));
  EXPECT_EQ(columns<BomMaterial>(), (Columns{"bom_id", "line_number", "material_id", "characteristic_id", "norm",
                                             "norm_base", "bom_name", "material_name"}));
  EXPECT_EQ(columns<RouteOperation>(),
            (Columns{"route_id", "line_number", "tech_operation_id", "operation_number", "operation_type_id",
                     "norm_item_worktime_secs", "norm_base_worktime", "wcg_id"}));
  // Scheme columns use the database names, such as scheme_id and the tech_losses pair, which
  // differ from the record's field names checked later.
  EXPECT_EQ(columns<MrpSchemeRaw>(),
            (Columns{"scheme_id", "item_id", "characteristic_id", "dept_id", "providing_type", "bom_id", "route_id",
                     "is_phantom", "source_dept_id", "leadtime_secs", "order_policy", "consolidation_period_secs",
                     "fixed_qty", "batch_minimum_qty", "batch_maximum_qty", "batch_multiplicity_qty",
                     "tech_losses_qty", "tech_losses_percent"}));
  EXPECT_EQ(columns<Substitution>(),
            (Columns{"line_number", "parent_item_id", "parent_bom_id", "parent_characteristic_id", "item_id1",
                     "characteristic_id1", "item_id2", "characteristic_id2", "coefficient", "is_mutual",
                     "is_permanent"}));
  EXPECT_EQ(columns<BatchMaterial>(), (Columns{"batch_id", "line_number", "material_name", "ordered_qty",
                                               "required_qty", "material_id", "characteristic_id", "line_code_1c"}));
  EXPECT_EQ(columns<BatchOperation>(), (Columns{"batch_id", "line_number", "operation_number", "operation_type_id",
                                                "plan_worktime_secs", "fact_worktime_secs", "wcg_id"}));
  EXPECT_EQ(columns<Wcg>(),
            (Columns{"wcg_id", "wcg_code", "wcg_name", "is_critical", "capacity_secs", "is_five_days"}));
  // Capacity rows read plan_id as their first column, unlike the other layouts.
  EXPECT_EQ(columns<WcgCapacity>(), (Columns{"plan_id", "wcg_id", "date", "capacity_secs"}));
  EXPECT_EQ(columns<DdmrpStockBuffer>(),
            (Columns{"item_id", "characteristic_id", "dept_id", "begin_date", "minimum_qty", "maximum_qty"}));
  // The basis columns come as code-then-value pairs, erp_basis_1c_type before erp_basis_id and
  // likewise for the second basis.
  EXPECT_EQ(columns<Build>(),
            (Columns{"build_id", "build_type", "build_type_id", "build_name", "required_qty", "due_date",
                     "product_id", "characteristic_id", "consolidation_split_id", "dept_id", "dept_code",
                     "serial_number_id", "purpose_id", "priority", "erp_basis_1c_type", "erp_basis_id",
                     "erp_basis2_1c_type", "erp_basis2_id", "order_id", "customer_id", "source_id",
                     "source_line_number", "plan_scenario_id", "order_type", "source_type"}));
  // Resource reads scheme_id last, after dept_id and source_dept_id.
  EXPECT_EQ(columns<Resource>(),
            (Columns{"resource_id", "resource_name", "resource_type", "item_code", "batch_id", "item_name",
                     "before_qty", "reserved_qty", "after_qty", "tech_losses_qty", "item_id", "characteristic_id",
                     "serial_number_id", "purpose_id", "erp_basis_1c_type", "erp_basis_id", "erp_basis2_1c_type",
                     "erp_basis2_id", "delivery_date", "begin_date", "end_date", "dept_id", "source_dept_id",
                     "scheme_id"}));
}

// Every full line above has exactly one field per column.
TEST(InputRowLayoutsTest, SampleLinesMatchTheColumnCounts) {
  // Guards the sample lines themselves: a column added without extending its line would make the
  // later read tests exit on a short line instead of checking fields.
  EXPECT_EQ(ITEM_LINE.size(), columns<Item>().size());
  EXPECT_EQ(BOM_MATERIAL_LINE.size(), columns<BomMaterial>().size());
  EXPECT_EQ(ROUTE_OPERATION_LINE.size(), columns<RouteOperation>().size());
  EXPECT_EQ(MRP_SCHEME_LINE.size(), columns<MrpSchemeRaw>().size());
  EXPECT_EQ(SUBSTITUTION_LINE.size(), columns<Substitution>().size());
  EXPECT_EQ(BATCH_MATERIAL_LINE.size(), columns<BatchMaterial>().size());
  EXPECT_EQ(BATCH_OPERATION_LINE.size(), columns<BatchOperation>().size());
  EXPECT_EQ(WCG_LINE.size(), columns<Wcg>().size());
  EXPECT_EQ(WCG_CAPACITY_LINE.size(), columns<WcgCapacity>().size());
  EXPECT_EQ(STOCK_BUFFER_LINE.size(), columns<DdmrpStockBuffer>().size());
  EXPECT_EQ(BUILD_LINE.size(), columns<Build>().size());
  EXPECT_EQ(RESOURCE_LINE.size(), columns<Resource>().size());
}

// Columns whose order differs from the record's declaration order, or whose
// name differs from the field's, land in the right field.
TEST(InputRowLayoutsTest, FieldsReadOutOfDeclarationOrder) {
  // Substitution's line_number comes first and the parent triple is read item, bom,
  // characteristic.
  Substitution sub = read<Substitution>(SUBSTITUTION_LINE);
  EXPECT_EQ(sub.line_number, 7);
  EXPECT_EQ(sub.parent_item_id, uid(U1));
  EXPECT_EQ(sub.parent_bom_id, uid(U2));  // third column
  EXPECT_EQ(sub.parent_characteristic_id, uid(U3));  // fourth column
  EXPECT_EQ(sub.item_id1, uid(U4));
  EXPECT_EQ(sub.characteristic_id1, uid(U5));
  EXPECT_EQ(sub.item_id2, uid(U6));
  EXPECT_EQ(sub.characteristic_id2, uid(U7));
  EXPECT_EQ(sub.coefficient, 1500);
  EXPECT_TRUE(sub.is_mutual);
  EXPECT_FALSE(sub.is_permanent);

  // Every route operation field is distinct, so operation_number "010" staying text with its
  // leading zero is checked too.
  RouteOperation op = read<RouteOperation>(ROUTE_OPERATION_LINE);
  EXPECT_EQ(op.route_id, uid(U1));
  EXPECT_EQ(op.line_number, 2);
  EXPECT_EQ(op.tech_operation_id, uid(U2));
  EXPECT_EQ(op.operation_number, "010");
  EXPECT_EQ(op.operation_type_id, uid(U3));
  EXPECT_EQ(op.norm_item_worktime_secs, 3600);
  EXPECT_EQ(op.norm_base_worktime, 5);
  EXPECT_EQ(op.wcg_id, uid(U4));  // last column

  // The buffer's quantity fields are named min_qty and max_qty while the columns are minimum_qty
  // and maximum_qty.
  DdmrpStockBuffer buffer = read<DdmrpStockBuffer>(STOCK_BUFFER_LINE);
  EXPECT_EQ(buffer.item_id, uid(U1));
  EXPECT_EQ(buffer.characteristic_id, uid(U2));
  EXPECT_EQ(buffer.dept_id, uid(U3));
  // A date-only line value is expected to equal midnight of that day.
  EXPECT_EQ(buffer.begin_date, NaiveDateTime::from_ymd_hms(2024, 3, 1));
  EXPECT_EQ(buffer.min_qty, 1000);  // column minimum_qty
  EXPECT_EQ(buffer.max_qty, 5000);  // column maximum_qty

  // The scheme's identifier field is mrp_scheme_id while its column is scheme_id.
  MrpSchemeRaw scheme = read<MrpSchemeRaw>(MRP_SCHEME_LINE);
  EXPECT_EQ(scheme.mrp_scheme_id, uid(U1));  // column scheme_id
  EXPECT_EQ(scheme.item_id, uid(U2));
  EXPECT_EQ(scheme.characteristic_id, uid(U3));
  EXPECT_EQ(scheme.dept_id, uid(U4));
  EXPECT_EQ(scheme.providing_type, 2);
  EXPECT_EQ(scheme.bom_id, uid(U5));
  EXPECT_EQ(scheme.route_id, uid(U6));
  EXPECT_FALSE(scheme.is_phantom);
  EXPECT_EQ(scheme.source_dept_id, uid(U7));
  EXPECT_EQ(scheme.leadtime_secs, 86400);
  EXPECT_EQ(scheme.order_policy, 3);
  EXPECT_EQ(scheme.consolidation_period_secs, 604800);
  EXPECT_EQ(scheme.fixed_qty, 500);
  // Five consecutive columns compared as one value, so a swap inside the group shows here.
  EXPECT_EQ(scheme.size_constraints, (NewResourceSizeConstraints{10, 900, 5, 2, 150}));

  // Only the renamed and late fields are checked here; the full resource is checked in the next
  // test.
  Resource res = read<Resource>(RESOURCE_LINE);
  // Position 9 of the line, read into a field whose name differs from the column.
  EXPECT_EQ(res.tech_loss_qty, 50);          // column tech_losses_qty
  EXPECT_EQ(res.mrp_scheme_id, uid(U9));     // column scheme_id
  EXPECT_EQ(res.source_dept_id, uid(U8));
}

// Checks each field that has a column against its position in the sample line, for the layouts not
// fully checked above.
TEST(InputRowLayoutsTest, FullLinesFillEveryReadField) {
  Item item = read<Item>(ITEM_LINE);
  EXPECT_EQ(item.item_id, uid(U1));
  EXPECT_EQ(item.item_code, "A-100");
  EXPECT_EQ(item.item_name, "Корпус");
  EXPECT_TRUE(item.is_integer);

  EXPECT_EQ(read<Bom>(BOM_LINE).bom_id, uid(U1));
  EXPECT_EQ(read<Route>(ROUTE_LINE).route_id, uid(U1));

  BomMaterial material = read<BomMaterial>(BOM_MATERIAL_LINE);
  EXPECT_EQ(material.bom_id, uid(U1));
  EXPECT_EQ(material.line_number, 3);
  EXPECT_EQ(material.material_id, uid(U2));
  EXPECT_EQ(material.characteristic_id, uid(U3));
  EXPECT_EQ(material.norm, 2500);
  EXPECT_EQ(material.norm_base, 4);
  EXPECT_EQ(material.bom_name, "Спецификация");
  EXPECT_EQ(material.material_name, "Лист");

  BatchMaterial batch_material = read<BatchMaterial>(BATCH_MATERIAL_LINE);
  EXPECT_EQ(batch_material.batch_id, uid(U1));
  EXPECT_EQ(batch_material.line_number, 2);
  EXPECT_EQ(batch_material.material_name, "Пруток");
  EXPECT_EQ(batch_material.ordered_qty, 3000);
  EXPECT_EQ(batch_material.required_qty, 2500);
  EXPECT_EQ(batch_material.material_id, uid(U2));
  EXPECT_EQ(batch_material.characteristic_id, uid(U3));
  EXPECT_EQ(batch_material.line_code_1c, 12);

  BatchOperation batch_op = read<BatchOperation>(BATCH_OPERATION_LINE);
  EXPECT_EQ(batch_op.batch_id, uid(U1));
  EXPECT_EQ(batch_op.line_number, 4);
  EXPECT_EQ(batch_op.operation_number, "020");
  EXPECT_EQ(batch_op.operation_type_id, uid(U2));
  EXPECT_EQ(batch_op.plan_worktime_secs, 7200);
  EXPECT_EQ(batch_op.fact_worktime_secs, 1800);
  EXPECT_EQ(batch_op.wcg_id, uid(U3));

  Wcg wcg = read<Wcg>(WCG_LINE);
  EXPECT_EQ(wcg.wcg_id, uid(U1));
  EXPECT_EQ(wcg.wcg_code, "WC-1");
  EXPECT_EQ(wcg.wcg_name, "Токарный участок");
  EXPECT_TRUE(wcg.is_critical);
  EXPECT_EQ(wcg.capacity_secs, 28800);
  EXPECT_FALSE(wcg.is_five_days);

  WcgCapacity capacity = read<WcgCapacity>(WCG_CAPACITY_LINE);
  EXPECT_EQ(capacity.plan_id, uid(U1));
  EXPECT_EQ(capacity.wcg_id, uid(U2));
  EXPECT_EQ(capacity.date, NaiveDateTime::from_ymd_hms(2024, 3, 5));
  EXPECT_EQ(capacity.capacity_secs, 14400);

  // Every build field from the line, including the text fields build_name and dept_code.
  Build build = read<Build>(BUILD_LINE);
  EXPECT_EQ(build.build_id, 12);
  EXPECT_EQ(build.build_type, 1);
  EXPECT_EQ(build.build_type_id, uid(U1));
  EXPECT_EQ(build.build_name, "Заказ 12");
  EXPECT_EQ(build.required_qty, 5000);
  EXPECT_EQ(build.due_date, NaiveDateTime::from_ymd_hms(2024, 4, 1, 12));
  EXPECT_EQ(build.product_id, uid(U2));
  EXPECT_EQ(build.characteristic_id, uid(U3));
  EXPECT_EQ(build.consolidation_split_id, uid(U4));
  EXPECT_EQ(build.dept_id, uid(U5));
  EXPECT_EQ(build.dept_code, "Ц-1");
  EXPECT_EQ(build.serial_number_id, uid(U6));
  EXPECT_EQ(build.purpose_id, uid(U7));
  EXPECT_EQ(build.priority, 3);
  // Code "1" with an identifier gives an identifier basis; code "5" with text gives a text basis.
  EXPECT_EQ(build.erp_basis_id, MultiType::of_uid(uid(U8)));
  EXPECT_EQ(build.erp_basis2_id, MultiType::of_string("договор 7"));
  EXPECT_EQ(build.order_id, uid(U9));
  EXPECT_EQ(build.customer_id, uid(U1));
  EXPECT_EQ(build.source_id, uid(U2));
  EXPECT_EQ(build.source_line_number, 6);
  EXPECT_EQ(build.plan_scenario_id, uid(U3));
  EXPECT_EQ(build.order_type, 2);
  EXPECT_EQ(build.source_type, 9);

  // Resource fields by position, with dates read to hour precision.
  Resource res = read<Resource>(RESOURCE_LINE);
  EXPECT_EQ(res.resource_id, 21);
  EXPECT_EQ(res.resource_name, "Остаток");
  EXPECT_EQ(res.resource_type, 1);
  EXPECT_EQ(res.item_code, "A-100");
  EXPECT_EQ(res.batch_id, uid(U1));
  EXPECT_EQ(res.item_name, "Корпус");
  EXPECT_EQ(res.before_qty, 5000);
  EXPECT_EQ(res.reserved_qty, 1000);
  EXPECT_EQ(res.after_qty, 4000);
  EXPECT_EQ(res.item_id, uid(U2));
  EXPECT_EQ(res.characteristic_id, uid(U3));
  EXPECT_EQ(res.serial_number_id, uid(U4));
  EXPECT_EQ(res.purpose_id, uid(U5));
  EXPECT_EQ(res.erp_basis_id, MultiType::of_uid(uid(U6)));
  EXPECT_EQ(res.erp_basis2_id, MultiType::of_string("счёт 3"));
  EXPECT_EQ(res.delivery_date, NaiveDateTime::from_ymd_hms(2024, 3, 2, 8));
  EXPECT_EQ(res.begin_date, NaiveDateTime::from_ymd_hms(2024, 3, 1));
  EXPECT_EQ(res.end_date, NaiveDateTime::from_ymd_hms(2024, 3, 3));
  EXPECT_EQ(res.dept_id, uid(U7));
}

// Fields that no column fills keep their initial values whatever the line
// holds: links unset, optional links absent, lists empty, flags false.
TEST(InputRowLayoutsTest, UnreadFieldsKeepTheirInitialValues) {
  // Index fields such as bom_i have no column, so a read leaves them unset however complete the
  // line is.
  BomMaterial material = read<BomMaterial>(BOM_MATERIAL_LINE);
  EXPECT_FALSE(material.bom_i.is_set());
  EXPECT_FALSE(material.material_i.is_set());
  EXPECT_FALSE(material.item_key_i.is_set());

  RouteOperation op = read<RouteOperation>(ROUTE_OPERATION_LINE);
  EXPECT_FALSE(op.route_i.is_set());
  EXPECT_FALSE(op.wcg_i.is_set());

  // Substitution's dept_id and every optional index field stay absent after a read.
  Substitution sub = read<Substitution>(SUBSTITUTION_LINE);
  EXPECT_EQ(sub.dept_id, std::nullopt);
  EXPECT_FALSE(sub.item_i1.is_set());
  EXPECT_FALSE(sub.item_i2.is_set());
  EXPECT_FALSE(sub.item_key_i1.is_set());
  EXPECT_FALSE(sub.item_key_i2.is_set());
  EXPECT_EQ(sub.parent_item_i_optional, std::nullopt);
  EXPECT_EQ(sub.parent_bom_i_optional, std::nullopt);
  EXPECT_EQ(sub.parent_item_key_i, std::nullopt);
  EXPECT_EQ(sub.dept_i_optional, std::nullopt);
  EXPECT_EQ(sub.item_key_dept_i1_optional, std::nullopt);
  EXPECT_EQ(sub.item_key_dept_i2_optional, std::nullopt);

  BatchMaterial batch_material = read<BatchMaterial>(BATCH_MATERIAL_LINE);
  EXPECT_EQ(batch_material.material_bom_id, std::nullopt);
  EXPECT_FALSE(batch_material.resource_i.is_set());
  EXPECT_FALSE(batch_material.material_i.is_set());
  EXPECT_FALSE(batch_material.item_key_i.is_set());
  EXPECT_EQ(batch_material.material_bom_i_optional, std::nullopt);

  BatchOperation batch_op = read<BatchOperation>(BATCH_OPERATION_LINE);
  // Batch operations have no identifier column, so batch_operation_id stays the zero identifier.
  EXPECT_TRUE(batch_op.batch_operation_id.is_zero());
  EXPECT_FALSE(batch_op.resource_i.is_set());
  EXPECT_FALSE(batch_op.wcg_i.is_set());

  EXPECT_FALSE(read<WcgCapacity>(WCG_CAPACITY_LINE).wcg_i.is_set());
  // Child index lists are empty after a read; no column fills them.
  EXPECT_TRUE(read<Bom>(BOM_LINE).bom_material_indices.empty());
  EXPECT_TRUE(read<Route>(ROUTE_LINE).route_operation_indices.empty());

  DdmrpStockBuffer buffer = read<DdmrpStockBuffer>(STOCK_BUFFER_LINE);
  EXPECT_FALSE(buffer.item_i.is_set());
  EXPECT_FALSE(buffer.item_key_i.is_set());
  EXPECT_FALSE(buffer.dept_i.is_set());
  EXPECT_FALSE(buffer.item_key_dept_i.is_set());

  // Scheme flags and indices start unset, and is_incorrect starts false.
  MrpSchemeRaw scheme = read<MrpSchemeRaw>(MRP_SCHEME_LINE);
  EXPECT_FALSE(scheme.item_i.is_set());
  EXPECT_FALSE(scheme.item_key_i.is_set());
  EXPECT_EQ(scheme.dept_i_optional, std::nullopt);
  EXPECT_EQ(scheme.item_key_dept_i_optional, std::nullopt);
  EXPECT_EQ(scheme.bom_i_optional, std::nullopt);
  EXPECT_EQ(scheme.route_i_optional, std::nullopt);
  EXPECT_EQ(scheme.source_dept_i_optional, std::nullopt);
  EXPECT_FALSE(scheme.is_incorrect);

  Build build = read<Build>(BUILD_LINE);
  EXPECT_FALSE(build.dept_i.is_set());
  EXPECT_EQ(build.product_i_optional, std::nullopt);
  EXPECT_EQ(build.item_key_i_optional, std::nullopt);
  EXPECT_EQ(build.item_key_dept_i_optional, std::nullopt);
  EXPECT_FALSE(build.is_incorrect);

  Resource res = read<Resource>(RESOURCE_LINE);
  // resource_type_id has no column and stays the zero identifier, while resource_type is read from
  // position 2.
  EXPECT_TRUE(res.resource_type_id.is_zero());
  for (bool is_set : {res.item_i.is_set(), res.item_key_i.is_set(), res.dept_i.is_set(), res.item_key_dept_i.is_set()})
    EXPECT_FALSE(is_set);
  EXPECT_EQ(res.source_dept_i_optional, std::nullopt);
  EXPECT_EQ(res.bom_i_optional, std::nullopt);
  EXPECT_EQ(res.mrp_scheme_i_optional, std::nullopt);
  EXPECT_TRUE(res.batch_material_indices.empty());
  EXPECT_TRUE(res.batch_operation_indices.empty());
}

// The planning state a resource starts with, before the MRP touches it:
// everything absent, zero, empty or false.
TEST(InputRowLayoutsTest, ResourceStateStartsEmpty) {
  // A default-constructed state, before of_read_resource or any planning step sets anything.
  ResourceState state;
  EXPECT_TRUE(state.consolidation_split_id.is_zero());
  // Every optional duration, indicator and level starts absent rather than zero.
  for (const auto& absent : {state.duration_secs, state.added_sec, state.time_buffer_secs, state.total_duration_secs,
                             state.total_duration_manufacturing_secs, state.total_time_buffer_secs,
                             state.total_time_manufacturing_buffer_secs, state.early_start_proximity_indicator,
                             state.early_manufacturing_start_proximity_indicator,
                             state.begin_date_proximity_indicator, state.mrp_level, state.mrp_number})
    EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(state.early_start, std::nullopt);
  EXPECT_EQ(state.early_manufacturing_start, std::nullopt);
  EXPECT_EQ(state.bom_id, std::nullopt);
  EXPECT_EQ(state.route_id, std::nullopt);
  // Worktime accumulators and the quantities to write in reserves all start at zero.
  for (int64_t worktime : {state.current_plan_worktime, state.current_fact_worktime, state.current_stock_worktime,
                           state.accum_plan_worktime, state.accum_fact_worktime, state.accum_stock_worktime,
                           state.accum_norm_worktime, state.accum_plan_order_worktime,
                           state.accum_fact_order_worktime, state.accum_stock_order_worktime,
                           state.tech_loss_qty_to_write_in_reserves, state.res_growth_qty_to_write_in_reserves})
    EXPECT_EQ(worktime, 0);
  EXPECT_TRUE(state.basis.is_none());
  EXPECT_TRUE(state.resource_piece_indices.empty());
  EXPECT_TRUE(state.child_requirement_indices.empty());
  EXPECT_TRUE(state.parent_requirement_indices.empty());
  EXPECT_TRUE(state.resource_operation_indices.empty());
  for (bool flag : {state.is_new, state.is_growth_allowed, state.is_used_without_force_use, state.is_incorrect,
                    state.is_missing_route})
    EXPECT_FALSE(flag);
  // consolidation_end starts equal to a default-constructed date-time.
  EXPECT_EQ(state.consolidation_end, NaiveDateTime{});

  // A read resource: stock has no duration and adds nothing; every other
  // current resource adds a second and waits for its duration.
  Resource stock = read<Resource>(RESOURCE_LINE);
  // Type 1 here is the stock resource: of_read_resource gives it a duration of 0 and adds no
  // second.
  stock.resource_type = 1;
  EXPECT_EQ(ResourceState::of_read_resource(stock).duration_secs, 0);
  EXPECT_EQ(ResourceState::of_read_resource(stock).added_sec, 0);
  Resource purchase = stock;
  // Type 2 leaves the duration absent to be worked out later and adds one second.
  purchase.resource_type = 2;
  EXPECT_EQ(ResourceState::of_read_resource(purchase).duration_secs, std::nullopt);
  EXPECT_EQ(ResourceState::of_read_resource(purchase).added_sec, 1);
}

// One field of a full line replaced: its text and what the record then holds.
struct FieldCase {
  // Names the case in failure output.
  const char* what;
  // Runs the read only when called, so each case reads its own modified copy of the line.
  std::function<std::string()> read;  // the field read back, as text
  std::string expected;
};

// Captures the full line by value and replaces one position when invoked; at() throws if the
// position is beyond the line.
template <class Row, class Get>
std::function<std::string()> field_of(const std::vector<std::string_view>& full, size_t position,
                                      std::string_view text, Get get) {
  return [full, position, text, get] {
    auto fields = full;
    fields.at(position) = text;
    return get(read<Row>(fields));
  };
}

// Renders an optional as its value or the word "absent", so absent and a zero value print
// differently.
std::string show(const std::optional<Uid>& v) { return v ? v->to_string() : "absent"; }
std::string show(const std::optional<int32_t>& v) { return v ? std::to_string(*v) : "absent"; }
std::string show(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "absent"; }
// Text is wrapped in backticks so an empty text prints as `` and stays distinct from absent.
std::string show(const std::optional<Text>& v) { return v ? "`" + v->to_string() + "`" : "absent"; }
std::string show(const std::optional<NaiveDateTime>& v) { return v ? v->to_string() : "absent"; }

// One field at a time is replaced by an empty, NULL, zero or edge text, and the field read back is
// compared as text.
TEST(InputRowLayoutsTest, AbsentValuesAndTheirDefaults) {
  // norm_base at position 5: empty, NULL, "0" and the zero identifier all give 1, while "00" gives
  // 0 and "-1" stays -1, so only the exact text "0" reads as absent, not the number zero.
  auto norm_base = [](std::string_view text) {
    return field_of<BomMaterial>(BOM_MATERIAL_LINE, 5, text, [](const BomMaterial& r) {
      return std::to_string(r.norm_base);
    });
  };
  // is_integer at position 3: empty, NULL, "0" and "Нет" give false; "Да" and "true" give true.
  auto is_integer = [](std::string_view text) {
    return field_of<Item>(ITEM_LINE, 3, text, [](const Item& r) { return std::string(r.is_integer ? "t" : "f"); });
  };
  // order_policy at position 10: NULL and empty both give 0.
  auto order_policy = [](std::string_view text) {
    return field_of<MrpSchemeRaw>(MRP_SCHEME_LINE, 10, text, [](const MrpSchemeRaw& r) {
      return std::to_string(r.order_policy);
    });
  };
  // fixed_qty at position 12 is optional and "0" reads as absent.
  auto fixed_qty = [](std::string_view text) {
    return field_of<MrpSchemeRaw>(MRP_SCHEME_LINE, 12, text, [](const MrpSchemeRaw& r) { return show(r.fixed_qty); });
  };
  // Scheme dept at position 3: NULL, "0" and the zero identifier all read as absent.
  auto scheme_dept = [](std::string_view text) {
    return field_of<MrpSchemeRaw>(MRP_SCHEME_LINE, 3, text, [](const MrpSchemeRaw& r) { return show(r.dept_id); });
  };
  // The scheme characteristic is non-optional, so NULL gives the zero identifier instead of
  // absent.
  auto scheme_characteristic = [](std::string_view text) {
    return field_of<MrpSchemeRaw>(MRP_SCHEME_LINE, 2, text,
                                  [](const MrpSchemeRaw& r) { return r.characteristic_id.to_string(); });
  };
  auto parent_bom = [](std::string_view text) {
    return field_of<Substitution>(SUBSTITUTION_LINE, 2, text, [](const Substitution& r) {
      return show(r.parent_bom_id);
    });
  };
  // line_code_1c at position 7: only the exact text "0" is absent, while "00", "+0" and "-0" parse
  // to the number 0.
  auto line_code = [](std::string_view text) {
    return field_of<BatchMaterial>(BATCH_MATERIAL_LINE, 7, text, [](const BatchMaterial& r) {
      return show(r.line_code_1c);
    });
  };
  // Optional material_name: NULL and "0" are absent, but "00" is kept as text.
  auto material_name = [](std::string_view text) {
    return field_of<BatchMaterial>(BATCH_MATERIAL_LINE, 2, text, [](const BatchMaterial& r) {
      return show(r.material_name);
    });
  };
  // A non-optional text field: NULL gives empty text.
  auto operation_number = [](std::string_view text) {
    return field_of<BatchOperation>(BATCH_OPERATION_LINE, 2, text, [](const BatchOperation& r) {
      return "`" + r.operation_number.to_string() + "`";
    });
  };
  auto bom_material_characteristic = [](std::string_view text) {
    return field_of<BomMaterial>(BOM_MATERIAL_LINE, 3, text,
                                 [](const BomMaterial& r) { return r.characteristic_id.to_string(); });
  };
  // Non-optional item_name: NULL gives empty text, yet "0" stays the text 0, unlike optional
  // material_name.
  auto item_name = [](std::string_view text) {
    return field_of<Item>(ITEM_LINE, 2, text, [](const Item& r) { return "`" + r.item_name.to_string() + "`"; });
  };
  // Build product at position 6 is optional: "0", NULL and the zero identifier read as absent.
  auto build_product = [](std::string_view text) {
    return field_of<Build>(BUILD_LINE, 6, text, [](const Build& r) { return show(r.product_id); });
  };
  // Build serial at position 11 is non-optional: NULL gives the zero identifier, and "0" stops the
  // process, as the last test shows.
  auto build_serial = [](std::string_view text) {
    return field_of<Build>(BUILD_LINE, 11, text, [](const Build& r) { return r.serial_number_id.to_string(); });
  };
  // Resource serial at position 12 is optional, so "0" reads as absent.
  auto resource_serial = [](std::string_view text) {
    return field_of<Resource>(RESOURCE_LINE, 12, text, [](const Resource& r) { return show(r.serial_number_id); });
  };
  auto resource_delivery = [](std::string_view text) {
    return field_of<Resource>(RESOURCE_LINE, 18, text, [](const Resource& r) { return show(r.delivery_date); });
  };
  // Capacity takes no absent rule: "0" and "-5" are kept as numbers.
  auto capacity = [](std::string_view text) {
    return field_of<WcgCapacity>(WCG_CAPACITY_LINE, 3, text, [](const WcgCapacity& r) {
      return std::to_string(r.capacity_secs);
    });
  };
  // Replaces the first basis pair of a build, code at 14 and value at 15, and renders the
  // MultiType as none, uid or text.
  auto basis = [](std::string_view code, std::string_view value) {
    return [code, value] {
      auto fields = BUILD_LINE;
      fields[14] = code;
      fields[15] = value;
      MultiType m = read<Build>(fields).erp_basis_id;
      if (m.is_none()) return std::string("none");
      if (m.is_uid()) return "uid " + std::get<Uid>(m.value).to_string();
      return "text `" + std::get<Text>(m.value).to_string() + "`";
    };
  };
  // A string copy of ZERO so it can be concatenated into the expected texts.
  std::string zero(ZERO);

  const std::vector<FieldCase> cases = {
      {"norm_base empty", norm_base(""), "1"},
      {"norm_base NULL", norm_base("\\N"), "1"},
      {"norm_base 0", norm_base("0"), "1"},
      {"norm_base zero uid", norm_base(ZERO), "1"},
      {"norm_base 2", norm_base("2"), "2"},
      {"norm_base 00 is present", norm_base("00"), "0"},
      {"norm_base -1 is present", norm_base("-1"), "-1"},
      {"is_integer empty", is_integer(""), "f"},
      {"is_integer NULL", is_integer("\\N"), "f"},
      {"is_integer 0", is_integer("0"), "f"},
      {"is_integer Да", is_integer("Да"), "t"},
      {"is_integer true", is_integer("true"), "t"},
      {"is_integer Нет", is_integer("Нет"), "f"},
      {"order_policy NULL", order_policy("\\N"), "0"},
      {"order_policy empty", order_policy(""), "0"},
      {"order_policy 2", order_policy("2"), "2"},
      {"fixed_qty 0", fixed_qty("0"), "absent"},
      {"fixed_qty NULL", fixed_qty("\\N"), "absent"},
      {"scheme dept_id NULL", scheme_dept("\\N"), "absent"},
      {"scheme dept_id 0", scheme_dept("0"), "absent"},
      {"scheme dept_id zero uid", scheme_dept(ZERO), "absent"},
      {"scheme characteristic NULL", scheme_characteristic("\\N"), zero},
      {"substitution parent_bom_id empty", parent_bom(""), "absent"},
      {"substitution parent_bom_id 0", parent_bom("0"), "absent"},
      {"line_code_1c 0", line_code("0"), "absent"},
      {"line_code_1c 00", line_code("00"), "0"},
      {"line_code_1c +0", line_code("+0"), "0"},
      {"line_code_1c -0", line_code("-0"), "0"},
      {"material_name NULL", material_name("\\N"), "absent"},
      {"material_name 0", material_name("0"), "absent"},
      {"material_name 00", material_name("00"), "`00`"},
      {"operation_number NULL", operation_number("\\N"), "``"},
      {"bom material characteristic NULL", bom_material_characteristic("\\N"), zero},
      {"bom material characteristic empty", bom_material_characteristic(""), zero},
      {"item_name NULL", item_name("\\N"), "``"},
      {"item_name 0 stays text", item_name("0"), "`0`"},
      {"build product 0", build_product("0"), "absent"},
      {"build product NULL", build_product("\\N"), "absent"},
      {"build product zero uid", build_product(ZERO), "absent"},
      {"build serial NULL", build_serial("\\N"), zero},
      {"resource serial 0", resource_serial("0"), "absent"},
      {"resource delivery NULL", resource_delivery("\\N"), "absent"},
      {"capacity 0 is a capacity", capacity("0"), "0"},
      {"capacity negative", capacity("-5"), "-5"},
      {"basis code 5 value 0", basis("5", "0"), "text `0`"},
      {"basis code 0 empty", basis("0", ""), "none"},
      {"basis code 1 empty", basis("1", ""), "uid " + zero},
      {"basis code 1 NULL", basis("1", "\\N"), "uid " + zero},
  };
  // Runs each closure here; the case name travels with any mismatch.
  for (const FieldCase& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
}

// Fields whose text cannot be parsed throw Error; where a message is given it must match exactly.
TEST(InputRowLayoutsTest, UnparsableFieldsFailTheRow) {
  struct ErrorCase {
    const char* what;
    std::function<void()> read;
    std::string message;
  };
  // Takes the full line by value, so the shared sample lines stay unchanged.
  auto with = [](auto full, size_t position, std::string_view text) {
    full.at(position) = text;
    return full;
  };
  // Cases with an empty message only require an Error: a NULL due_date, a NULL begin_date and a
  // date without a time.
  const std::vector<ErrorCase> cases = {
      {"route norm_base_worktime NULL", [&] { read<RouteOperation>(with(ROUTE_OPERATION_LINE, 6, "\\N")); },
       "Could not parse i32: `\\N`"},
      {"route norm_base_worktime empty", [&] { read<RouteOperation>(with(ROUTE_OPERATION_LINE, 6, "")); },
       "Could not parse i32: ``"},
      {"bom norm NULL", [&] { read<BomMaterial>(with(BOM_MATERIAL_LINE, 4, "\\N")); }, "Could not parse i64: `\\N`"},
      {"bom norm_base 1.5", [&] { read<BomMaterial>(with(BOM_MATERIAL_LINE, 5, "1.5")); },
       "Could not parse i32: `1.5`"},
      {"is_integer 2", [&] { read<Item>(with(ITEM_LINE, 3, "2")); }, "Could not parse bool: `2`"},
      {"wcg is_critical empty", [&] { read<Wcg>(with(WCG_LINE, 3, "")); }, "Could not parse bool: ``"},
      {"wcg is_five_days NULL", [&] { read<Wcg>(with(WCG_LINE, 5, "\\N")); }, "Could not parse bool: `\\N`"},
      {"substitution is_mutual empty", [&] { read<Substitution>(with(SUBSTITUTION_LINE, 9, "")); },
       "Could not parse bool: ``"},
      {"substitution coefficient NULL", [&] { read<Substitution>(with(SUBSTITUTION_LINE, 8, "\\N")); },
       "Could not parse i64: `\\N`"},
      {"line_code_1c 1.5", [&] { read<BatchMaterial>(with(BATCH_MATERIAL_LINE, 7, "1.5")); },
       "Could not parse i32: `1.5`"},
      {"batch ordered_qty NULL", [&] { read<BatchMaterial>(with(BATCH_MATERIAL_LINE, 3, "\\N")); },
       "Could not parse i64: `\\N`"},
      {"resource before_qty NULL", [&] { read<Resource>(with(RESOURCE_LINE, 6, "\\N")); },
       "Could not parse i64: `\\N`"},
      {"build due_date NULL", [&] { read<Build>(with(BUILD_LINE, 5, "\\N")); }, ""},
      {"build basis code 3", [&] { read<Build>(with(BUILD_LINE, 14, "3")); },
       "Неизвестный код множественного типа: 3"},
      {"build basis code empty", [&] { read<Build>(with(BUILD_LINE, 14, "")); }, "Could not parse i32: ``"},
      {"stock buffer begin_date NULL", [&] { read<DdmrpStockBuffer>(with(STOCK_BUFFER_LINE, 3, "\\N")); }, ""},
      {"capacity date alone", [&] { read<WcgCapacity>(with(WCG_CAPACITY_LINE, 2, "2024-03-05")); }, ""},
      {"scheme is_phantom NULL", [&] { read<MrpSchemeRaw>(with(MRP_SCHEME_LINE, 7, "\\N")); },
       "Could not parse bool: `\\N`"},
  };
  // Each case must throw Error; a read that returns records a failure.
  for (const ErrorCase& c : cases) {
    try {
      c.read();
      // Reached only if the read did not throw.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& error) {
      // An empty expected message skips the text check.
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(error.what()), c.message) << c.what;
      }
    }
  }
}

// Fields beyond the layout are ignored.
TEST(InputRowLayoutsTest, ExtraFieldsAreIgnored) {
  // Two surplus fields, one of them empty, after a full item line.
  auto fields = ITEM_LINE;
  fields.push_back("surplus");
  fields.push_back("");
  // The read stops at the layout's last column, so the extras change nothing.
  EXPECT_EQ(read<Item>(fields).item_code, "A-100");
}

// A line one field short stops the process naming the column that had none.
TEST(InputRowLayoutsDeathTest, ShortLineStopsNamingTheMissingColumn) {
  // A closure reading a one-field-short line and the column whose value is then missing.
  struct ShortCase {
    std::function<void()> read_short;
    std::string missing_column;
  };
  // Copies the line and drops its last field, so the missing column is the layout's last.
  auto drop_last = [](auto full) {
    full.pop_back();
    return full;
  };
  // The last case keeps fields 0 to 14 of a build, so the basis code is present and its value
  // field is not.
  const std::vector<ShortCase> cases = {
      {[&] { read<Item>(drop_last(ITEM_LINE)); }, "is_integer"},
      {[&] { read<BomMaterial>(drop_last(BOM_MATERIAL_LINE)); }, "material_name"},
      {[&] { read<RouteOperation>(drop_last(ROUTE_OPERATION_LINE)); }, "wcg_id"},
      {[&] { read<MrpSchemeRaw>(drop_last(MRP_SCHEME_LINE)); }, "tech_losses_percent"},
      {[&] { read<Substitution>(drop_last(SUBSTITUTION_LINE)); }, "is_permanent"},
      {[&] { read<BatchMaterial>(drop_last(BATCH_MATERIAL_LINE)); }, "line_code_1c"},
      {[&] { read<BatchOperation>(drop_last(BATCH_OPERATION_LINE)); }, "wcg_id"},
      {[&] { read<Wcg>(drop_last(WCG_LINE)); }, "is_five_days"},
      {[&] { read<WcgCapacity>(drop_last(WCG_CAPACITY_LINE)); }, "capacity_secs"},
      {[&] { read<DdmrpStockBuffer>(drop_last(STOCK_BUFFER_LINE)); }, "maximum_qty"},
      {[&] { read<Build>(drop_last(BUILD_LINE)); }, "source_type"},
      {[&] { read<Resource>(drop_last(RESOURCE_LINE)); }, "scheme_id"},
      // A multi-type pair whose value field is missing names the value column.
      {[&] { read<Build>({BUILD_LINE.begin(), BUILD_LINE.begin() + 15}); }, "erp_basis_id"},
  };
  // Each read must end the process with exit code 101 and print a message matching this regex; the
  // escaped dot makes the final period literal.
  for (const ShortCase& c : cases)
    EXPECT_EXIT(c.read_short(), ::testing::ExitedWithCode(101),
                "Index out of range in RowReader; row_name: " + c.missing_column + "\\.")
        << c.missing_column;
}

// An identifier field that is not optional does not accept the text "0": the read stops the
// process with exit code 101 and any message, unlike the optional fields above, where "0" reads as
// absent.
TEST(InputRowLayoutsDeathTest, MalformedIdentifierStops) {
  auto fields = BOM_MATERIAL_LINE;
  // The bom material characteristic accepts NULL and empty as the zero identifier but not "0".
  fields[3] = "0";  // a plain identifier has no "0" form
  EXPECT_EXIT(read<BomMaterial>(fields), ::testing::ExitedWithCode(101), "");
  auto build = BUILD_LINE;
  build[11] = "0";  // serial_number_id of a build is a plain identifier
  EXPECT_EXIT(read<Build>(build), ::testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace tekro
