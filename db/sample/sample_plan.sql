-- A small pump factory, loaded into a database made by db/external.sql:
--
--   psql -v ON_ERROR_STOP=1 -d DBNAME -f db/external.sql
--   psql -v ON_ERROR_STOP=1 -d DBNAME -f db/sample/sample_plan.sql
--
-- Plain SQL only (no psql commands), so it also loads through libpq.
--
-- The plan "Март 2024" (a0000000-...-0003) waits in status 2. Its master
-- plan (a0000000-...-0002) holds the read queue and a capacity exception;
-- the common plan (a0000000-...-0001) holds the master data. All input rows
-- are in section 1, "Common".
--
-- What it holds:
--   * two departments: "Цех 1" (d0...01, makes things) and "Склад" (d0...02);
--   * the pump НЦ-10 made from a casing and a shaft (both made in-house,
--     from cast iron and bar stock), two bearings and a seal: bills of
--     materials three levels deep;
--   * routes on three work-centre groups with their daily capacities and
--     capacity exceptions in all three plan layers;
--   * manufacturing, purchase and transfer schemes (the seal is bought by
--     "Склад" and transferred to "Цех 1"; cast iron is bought by any
--     department);
--   * three builds, stock, an open purchase, and a casing batch under way
--     with its materials and operations;
--   * a bearing substitute and a min/max stock buffer for bearings.
--
-- Quantities, norms and substitution coefficients are scaled by 1000 and
-- technical-loss percentages by 100; the plan's parameters below say so.
-- Worktimes and durations are seconds. Every identifier is fixed, so runs
-- are reproducible:
--   a0... plans      a1... plan sections   a2... build types
--   a3... resource types   a4... write queue   b0... boms   b1... routes
--   b2... technological operations   b3... operation types
--   c0... work-centre groups   d0... departments   e0... items
--   e1... characteristics   f0... schemes   f1... batches
--   f2... ERP documents   f3... customers

BEGIN;

------------------------------------------------------------------------
-- Control tables
------------------------------------------------------------------------

INSERT INTO plans (plan_id, mrp_begin_date, mrp_end_date, aps_horizon_days, status, write_queue_id) VALUES
    ('a0000000-0000-0000-0000-000000000002', '2024-02-01 00:00:00', NULL, 90, 70,
     'a4000000-0000-0000-0000-000000000001'),
    ('a0000000-0000-0000-0000-000000000003', '2024-03-01 00:00:00', NULL, 90, 2,
     'a4000000-0000-0000-0000-000000000001');

INSERT INTO plan_parameters (plan_id, parameter_name, parameter_value) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'master_plan_id', 'a0000000-0000-0000-0000-000000000002'),
    ('a0000000-0000-0000-0000-000000000003', 'run_mrp', 'true'),
    ('a0000000-0000-0000-0000-000000000003', 'run_aps', 'true'),
    ('a0000000-0000-0000-0000-000000000003', 'qty_multiplier', '1000'),
    ('a0000000-0000-0000-0000-000000000003', 'norm_multiplier', '1000'),
    ('a0000000-0000-0000-0000-000000000003', 'substitution_coefficient_multiplier', '1000'),
    ('a0000000-0000-0000-0000-000000000003', 'tech_loss_percent_multiplier', '100');

INSERT INTO object_types (object_type_id, object_type_code, partition_name) VALUES
    ('a0000000-0000-0000-0000-000000000001', 0, 'plans'),
    ('a1000000-0000-0000-0000-000000000001', 1, 'plan_sections'),
    ('a1000000-0000-0000-0000-000000000002', 2, 'plan_sections'),
    ('a1000000-0000-0000-0000-000000000003', 3, 'plan_sections'),
    ('a1000000-0000-0000-0000-000000000004', 4, 'plan_sections'),
    ('a2000000-0000-0000-0000-000000000001', 1, 'build_types'),
    ('a2000000-0000-0000-0000-000000000002', 2, 'build_types'),
    ('a2000000-0000-0000-0000-000000000003', 3, 'build_types'),
    ('a2000000-0000-0000-0000-000000000004', 4, 'build_types'),
    ('a2000000-0000-0000-0000-000000000005', 5, 'build_types'),
    ('a3000000-0000-0000-0000-000000000001', 1, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000002', 2, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000003', 3, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000004', 4, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000005', 5, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000006', 6, 'resource_types'),
    ('a3000000-0000-0000-0000-000000000007', 7, 'resource_types');

-- Stored under the master plan. Master data comes from the common plan;
-- routes and their operations have no row and so come from the common plan
-- too. Capacities come from all three layers, substitutions from the plan
-- and then its master plan. The row for mrp_schemes changes nothing: that
-- table is always read whole.
INSERT INTO meta_tables_read_queue (plan_id, table_pg_name, read_common, read_base, read_current) VALUES
    ('a0000000-0000-0000-0000-000000000002', 'allowed_substitutes_single', 0, 1, 2),
    ('a0000000-0000-0000-0000-000000000002', 'batch_materials', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'bom_materials', 1, 0, 0),
    ('a0000000-0000-0000-0000-000000000002', 'batch_operations', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'boms', 1, 0, 0),
    ('a0000000-0000-0000-0000-000000000002', 'items', 5, 0, 2),
    ('a0000000-0000-0000-0000-000000000002', 'mrp_schemes', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'ddmrp_stock_buffers', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'builds', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'resources', 0, 0, 1),
    ('a0000000-0000-0000-0000-000000000002', 'wcgs', 1, 0, 0),
    ('a0000000-0000-0000-0000-000000000002', 'wcg_capacities', 2, 2, 2);

-- Stage rows (empty section) for the plan statistics, then the result
-- tables in the order they are written. Queue 2 (the workload matrix) and
-- queue 4 (the APS results) are written only when the plan asks for them.
INSERT INTO meta_tables_write_queue (write_queue_id, section_code, line_number, queue_number, table_pg_name,
                                     is_table, write_external, write_internal, is_extension) VALUES
    ('a4000000-0000-0000-0000-000000000001', '', 1, 0, 'reading_data', false, false, false, false),
    ('a4000000-0000-0000-0000-000000000001', '', 2, 0, 'calculation', false, false, false, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 3, 1, 'requirements', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 4, 1, 'requirements', true, false, true, true),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 5, 1, 'resources', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 6, 1, 'resources', true, false, true, true),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 7, 1, 'reserves', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 8, 1, 'reserves', true, false, true, true),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 9, 1, 'requirement_pieces', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 10, 1, 'resource_pieces', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 11, 1, 'builds', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 12, 1, 'build_tree_nodes', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 13, 1, 'resource_operations', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'MRP', 14, 2, 'wcg_workload_matrix', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'APS', 15, 4, 'requirements', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'APS', 16, 4, 'resources', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'APS', 17, 4, 'resource_operations', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'APS', 18, 4, 'wcg_workload', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'APS', 19, 4, 'wcg_operation_workload', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'Common', 20, 1, 'messages', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'Common', 21, 1, 'messages_references', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', 'Common', 22, 1, 'message_types', true, true, true, false),
    ('a4000000-0000-0000-0000-000000000001', '', 23, 0, 'finished', false, false, false, false);

------------------------------------------------------------------------
-- Master data (common plan)
------------------------------------------------------------------------

INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000001', 'НЦ-10', 'Насос центробежный НЦ-10', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000002', 'НЦ-10.01', 'Корпус насоса', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000003', 'НЦ-10.02', 'Вал', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000004', 'СЧ20', 'Чугун СЧ20, кг', NULL),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000005', 'Ст45-П', 'Пруток Ст45, кг', false),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000006', '6204', 'Подшипник 6204', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000007', '6204-2RS', 'Подшипник 6204-2RS', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000008', 'У-32', 'Уплотнение торцевое', true);

INSERT INTO boms (plan_id, section_id, bom_id) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000001'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000002'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000003');

-- Pump: a casing, a shaft, two bearings and a seal. Casing: 12.5 kg of cast
-- iron. Shaft: 6 kg of bar stock of diameter 40 for 5 shafts.
INSERT INTO bom_materials (plan_id, section_id, bom_id, line_number, material_id, characteristic_id, norm,
                           norm_base, bom_name, material_name) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000001', 1, 'e0000000-0000-0000-0000-000000000002',
     '00000000-0000-0000-0000-000000000000', 1000, NULL, 'НЦ-10 сборка', 'Корпус насоса'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000001', 2, 'e0000000-0000-0000-0000-000000000003',
     '00000000-0000-0000-0000-000000000000', 1000, NULL, 'НЦ-10 сборка', 'Вал'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000001', 3, 'e0000000-0000-0000-0000-000000000006',
     '00000000-0000-0000-0000-000000000000', 2000, 1, 'НЦ-10 сборка', 'Подшипник 6204'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000001', 4, 'e0000000-0000-0000-0000-000000000008',
     '00000000-0000-0000-0000-000000000000', 1000, 1, 'НЦ-10 сборка', 'Уплотнение торцевое'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000002', 1, 'e0000000-0000-0000-0000-000000000004',
     '00000000-0000-0000-0000-000000000000', 12500, 1, 'Корпус литьё', 'Чугун СЧ20, кг'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000003', 1, 'e0000000-0000-0000-0000-000000000005',
     'e1000000-0000-0000-0000-000000000001', 6000, 5, 'Вал точение', 'Пруток Ст45, кг');

INSERT INTO wcgs (plan_id, section_id, wcg_id, wcg_code, wcg_name, is_critical, capacity_secs, is_five_days) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000001', 'СБ', 'Участок сборки', false, 28800, true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000002', 'ТК', 'Токарная группа', true, 57600, true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000003', 'ПК', 'Покрасочная камера', false, 28800, false);

INSERT INTO routes (plan_id, section_id, route_id) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000001'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000002'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000003');

-- Pump: one hour of assembly. Casing: half an hour of turning, then ten
-- minutes of painting. Shaft: a quarter of an hour of turning, set per two.
INSERT INTO route_operations (plan_id, section_id, route_id, line_number, tech_operation_id, operation_number,
                              operation_type_id, wcg_id, norm_item_worktime_secs, norm_base_worktime) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000001', 1, 'b2000000-0000-0000-0000-000000000001', '010',
     'b3000000-0000-0000-0000-000000000001', 'c0000000-0000-0000-0000-000000000001', 3600, 1),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000002', 1, 'b2000000-0000-0000-0000-000000000002', '010',
     'b3000000-0000-0000-0000-000000000002', 'c0000000-0000-0000-0000-000000000002', 1800, 1),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000002', 2, 'b2000000-0000-0000-0000-000000000003', '020',
     'b3000000-0000-0000-0000-000000000003', 'c0000000-0000-0000-0000-000000000003', 600, 1),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b1000000-0000-0000-0000-000000000003', 1, 'b2000000-0000-0000-0000-000000000004', '010',
     'b3000000-0000-0000-0000-000000000002', 'c0000000-0000-0000-0000-000000000002', 1800, 2);

-- A scheme without a department serves every department that has none of
-- its own (cast iron). The seal is bought by "Склад" and transferred to
-- "Цех 1".
INSERT INTO mrp_schemes (plan_id, section_id, scheme_id, item_id, characteristic_id, dept_id, providing_type,
                         bom_id, route_id, is_phantom, source_dept_id, leadtime_secs, order_policy,
                         consolidation_period_secs, fixed_qty, batch_minimum_qty, batch_maximum_qty,
                         batch_multiplicity_qty, tech_losses_qty, tech_losses_percent) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000001', 'e0000000-0000-0000-0000-000000000001',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000001', 'b1000000-0000-0000-0000-000000000001', false, NULL,
     172800, NULL, 0, NULL, 0, 0, 1000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000002', 'e0000000-0000-0000-0000-000000000002',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000002', 'b1000000-0000-0000-0000-000000000002', false, NULL,
     259200, NULL, 604800, NULL, 10000, 100000, 5000, 0, 200),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000003', 'e0000000-0000-0000-0000-000000000003',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000003', 'b1000000-0000-0000-0000-000000000003', false, NULL,
     172800, 3, 0, NULL, 0, 0, 5000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000004', 'e0000000-0000-0000-0000-000000000004',
     '00000000-0000-0000-0000-000000000000', NULL, 1,
     NULL, NULL, false, NULL,
     1209600, NULL, 1209600, NULL, 500000, 0, 0, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000005', 'e0000000-0000-0000-0000-000000000005',
     'e1000000-0000-0000-0000-000000000001', 'd0000000-0000-0000-0000-000000000001', 1,
     NULL, NULL, false, NULL,
     864000, 2, 0, 200000, 0, 0, 0, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000006', 'e0000000-0000-0000-0000-000000000006',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 1,
     NULL, NULL, false, NULL,
     604800, NULL, 604800, NULL, 0, 0, 10000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000007', 'e0000000-0000-0000-0000-000000000007',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 1,
     NULL, NULL, false, NULL,
     1209600, NULL, 604800, NULL, 0, 0, 10000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000008', 'e0000000-0000-0000-0000-000000000008',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 3,
     NULL, NULL, false, 'd0000000-0000-0000-0000-000000000002',
     86400, NULL, 0, NULL, 0, 0, 0, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-000000000009', 'e0000000-0000-0000-0000-000000000008',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000002', 1,
     NULL, NULL, false, NULL,
     604800, NULL, 604800, NULL, 20000, 0, 10000, 0, 0);

------------------------------------------------------------------------
-- Capacity exceptions, one per plan layer
------------------------------------------------------------------------

-- Common plan: the paint booth also works on Saturday 9 March.
-- Master plan: half a day of assembly on 11 March.
-- The plan: no turning on the holiday of 8 March.
INSERT INTO wcg_capacities (plan_id, section_id, wcg_id, date, capacity_secs) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000003', '2024-03-09 00:00:00', 28800),
    ('a0000000-0000-0000-0000-000000000002', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000001', '2024-03-11 00:00:00', 14400),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'c0000000-0000-0000-0000-000000000002', '2024-03-08 00:00:00', 0);

------------------------------------------------------------------------
-- The plan's own data
------------------------------------------------------------------------

-- 6204-2RS bearings may replace 6204 in the pump, one for one.
INSERT INTO allowed_substitutes_single (plan_id, section_id, line_number, parent_item_id, parent_bom_id,
                                        parent_characteristic_id, item_id1, characteristic_id1, item_id2,
                                        characteristic_id2, coefficient, is_mutual, is_permanent) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 1,
     'e0000000-0000-0000-0000-000000000001', NULL, '00000000-0000-0000-0000-000000000000',
     'e0000000-0000-0000-0000-000000000006', '00000000-0000-0000-0000-000000000000',
     'e0000000-0000-0000-0000-000000000007', '00000000-0000-0000-0000-000000000000', 1000, false, false);

-- Keep between 20 and 60 bearings 6204 in "Цех 1" from 1 March on.
INSERT INTO ddmrp_stock_buffers (plan_id, section_id, item_id, characteristic_id, dept_id, begin_date,
                                 minimum_qty, maximum_qty) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000006', '00000000-0000-0000-0000-000000000000',
     'd0000000-0000-0000-0000-000000000001', '2024-03-01 00:00:00', 20000, 60000);

-- Two customer orders for pumps and one for spare casings.
INSERT INTO builds (plan_id, section_id, build_id, build_type, build_type_id, build_name, required_qty, due_date,
                    product_id, characteristic_id, consolidation_split_id, dept_id, dept_code, serial_number_id,
                    purpose_id, priority, erp_basis_1c_type, erp_basis_id, erp_basis2_1c_type, erp_basis2_id,
                    order_id, customer_id, source_id, source_line_number, plan_scenario_id, order_type,
                    source_type) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 1, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ клиента 15 от 12.02.2024', 20000, '2024-03-29 00:00:00',
     'e0000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 1,
     1, 'f2000000-0000-0000-0000-000000000001', 5, 'Договор 15/24',
     'f2000000-0000-0000-0000-000000000001', 'f3000000-0000-0000-0000-000000000001',
     'f2000000-0000-0000-0000-000000000001', 1, '00000000-0000-0000-0000-000000000000', 1, 1),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 2, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ клиента 18 от 20.02.2024', 10000, '2024-04-15 00:00:00',
     'e0000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 2,
     1, 'f2000000-0000-0000-0000-000000000002', 5, '',
     'f2000000-0000-0000-0000-000000000002', 'f3000000-0000-0000-0000-000000000002',
     'f2000000-0000-0000-0000-000000000002', 1, '00000000-0000-0000-0000-000000000000', 1, 1),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 3, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ клиента 18 от 20.02.2024', 5000, '2024-04-05 00:00:00',
     'e0000000-0000-0000-0000-000000000002', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 2,
     1, 'f2000000-0000-0000-0000-000000000002', 5, '',
     'f2000000-0000-0000-0000-000000000002', 'f3000000-0000-0000-0000-000000000002',
     'f2000000-0000-0000-0000-000000000002', 2, '00000000-0000-0000-0000-000000000000', 1, 1);

-- Stock of cast iron, bearings and seals; an open purchase of bar stock;
-- a batch of eight casings, half turned.
INSERT INTO resources (plan_id, section_id, resource_id, resource_name, resource_type, item_code, batch_id,
                       item_name, before_qty, reserved_qty, after_qty, tech_losses_qty, item_id,
                       characteristic_id, serial_number_id, purpose_id, erp_basis_1c_type, erp_basis_id,
                       erp_basis2_1c_type, erp_basis2_id, delivery_date, begin_date, end_date, dept_id,
                       source_dept_id, scheme_id) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 1, 'Остаток', 1,
     'СЧ20', NULL, 'Чугун СЧ20, кг', 800000, 0, 800000, 0, 'e0000000-0000-0000-0000-000000000004',
     '00000000-0000-0000-0000-000000000000', NULL, NULL, 5, '', 5, '', NULL, NULL, NULL,
     'd0000000-0000-0000-0000-000000000001', NULL, NULL),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 2, 'Остаток', 1,
     '6204', NULL, 'Подшипник 6204', 10000, 0, 10000, 0, 'e0000000-0000-0000-0000-000000000006',
     '00000000-0000-0000-0000-000000000000', NULL, NULL, 5, '', 5, '', NULL, NULL, NULL,
     'd0000000-0000-0000-0000-000000000001', NULL, NULL),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 3, 'Остаток', 1,
     'У-32', NULL, 'Уплотнение торцевое', 50000, 0, 50000, 0, 'e0000000-0000-0000-0000-000000000008',
     '00000000-0000-0000-0000-000000000000', NULL, NULL, 5, '', 5, '', NULL, NULL, NULL,
     'd0000000-0000-0000-0000-000000000002', NULL, NULL),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 4,
     'Заказ поставщику 41 от 26.02.2024', 2, 'Ст45-П', NULL, 'Пруток Ст45, кг', 300000, 0, 300000, 0,
     'e0000000-0000-0000-0000-000000000005', 'e1000000-0000-0000-0000-000000000001', NULL, NULL,
     1, 'f2000000-0000-0000-0000-000000000041', 5, '', '2024-03-12 10:00:00', NULL, NULL,
     'd0000000-0000-0000-0000-000000000001', NULL, 'f0000000-0000-0000-0000-000000000005'),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 5,
     'Заказ на производство 7 от 27.02.2024', 3, 'НЦ-10.01', 'f1000000-0000-0000-0000-000000000001',
     'Корпус насоса', 8000, 0, 8000, 0, 'e0000000-0000-0000-0000-000000000002',
     '00000000-0000-0000-0000-000000000000', NULL, NULL, 1, 'f2000000-0000-0000-0000-000000000007', 5, '',
     NULL, '2024-03-01 08:00:00', '2024-03-06 17:00:00', 'd0000000-0000-0000-0000-000000000001', NULL,
     'f0000000-0000-0000-0000-000000000002');

INSERT INTO batch_materials (plan_id, section_id, batch_id, line_number, material_name, ordered_qty, required_qty,
                             material_id, characteristic_id, line_code_1c) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000001', 1, 'Чугун СЧ20, кг', 100000, 100000,
     'e0000000-0000-0000-0000-000000000004', '00000000-0000-0000-0000-000000000000', 1);

INSERT INTO batch_operations (plan_id, section_id, batch_id, line_number, operation_number, operation_type_id,
                              plan_worktime_secs, fact_worktime_secs, wcg_id) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000001', 1, '010', 'b3000000-0000-0000-0000-000000000002', 14400, 7200,
     'c0000000-0000-0000-0000-000000000002'),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000001', 2, '020', 'b3000000-0000-0000-0000-000000000003', 4800, 0,
     'c0000000-0000-0000-0000-000000000003');

------------------------------------------------------------------------
-- Platform names of the result tables in the internal database
------------------------------------------------------------------------

-- Main and extension tables of the platform's information registers. A
-- multi-type reference is named by its _type column; the platform adds
-- _rrref, _rtref and _s beside it. Columns with load_to_1c_method 12 are in
-- both the main and the extension table, 2 only in the extension table.
INSERT INTO meta_tables (table_pg_name, table_1c_name, table_1c_ext_name, number_of_fields) VALUES
    ('requirements', '_inforg4100', '_inforg4101', 52),
    ('resources', '_inforg4110', '_inforg4111', 46),
    ('reserves', '_inforg4120', '_inforg4121', 27),
    ('requirement_pieces', '_inforg4130', '', 15),
    ('resource_pieces', '_inforg4140', '', 18),
    ('builds', '_inforg4150', '', 24),
    ('build_tree_nodes', '_inforg4160', '', 20),
    ('resource_operations', '_inforg4170', '', 24),
    ('wcg_operation_workload', '_inforg4180', '', 7),
    ('wcg_workload', '_inforg4190', '', 8),
    ('wcg_workload_matrix', '_inforg4200', '', 10),
    ('messages', '_inforg4210', '', 15),
    ('message_references', '_inforg4220', '', 5),
    ('message_types', '_inforg4230', '', 4),
    ('plan_statistics', '_inforg4240', '', 11);

INSERT INTO meta_fields (table_pg_name, line_number, field_pg_name, field_1c_name, field_1c_ext_name,
                         ext_data_type, data_type, is_uid_1c, load_to_1c_method) VALUES
    ('requirements', 1, 'plan_id', '_fld12001rref', '_fld17001rref', 'uid', 'bytea', true, 12),
    ('requirements', 2, 'section_id', '_fld12002rref', '_fld17002rref', 'uid', 'bytea', true, 12),
    ('requirements', 3, 'requirement_id', '_fld12003', '_fld17003', 'integer', 'bigint', false, 12),
    ('requirements', 4, 'item_id', '_fld12004rref', NULL, 'uid', 'bytea', true, 1),
    ('requirements', 5, 'characteristic_id', '_fld12005rref', NULL, 'uid', 'bytea', true, 1),
    ('requirements', 6, 'required_date', '_fld12006', NULL, 'datetime', 'timestamp', false, 1),
    ('requirements', 7, 'early_start', '_fld12007', NULL, 'datetime', 'timestamp', false, 1),
    ('requirements', 8, 'early_manufacturing_start', '_fld12008', NULL, 'datetime', 'timestamp', false, 1),
    ('requirements', 9, 'total_duration_days', '_fld12009', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 10, 'total_duration_manufacturing_days', '_fld12010', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 11, 'total_time_buffer_days', '_fld12011', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 12, 'total_time_manufacturing_buffer_days', '_fld12012', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 13, 'early_start_proximity_indicator', '_fld12013', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 14, 'early_manufacturing_start_proximity_indicator', '_fld12014', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 15, 'required_date_proximity_indicator', '_fld12015', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 16, 'ordered_qty', '_fld12016', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 17, 'required_qty', '_fld12017', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 18, 'reserved_qty_stock', '_fld12018', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 19, 'reserved_qty_in_work', '_fld12019', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 20, 'problem_qty', '_fld12020', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 21, 'deficit_qty', '_fld12021', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 22, 'shortage_qty', '_fld12022', NULL, 'quantity', 'bigint', false, 1),
    ('requirements', 23, 'norm', '_fld12023', NULL, 'norm', 'bigint', false, 1),
    ('requirements', 24, 'norm_base', '_fld12024', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 25, 'basis_type', '_fld12025', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 26, 'basis_id', '_fld12026', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 27, 'basis_build_id', '_fld12027', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 28, 'basis_resource_id', '_fld12028', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 29, 'mrp_level', '_fld12029', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 30, 'mrp_number', '_fld12030', NULL, 'integer', 'bigint', false, 1),
    ('requirements', 31, 'is_incorrect', '_fld12031', NULL, 'boolean', 'boolean', false, 1),
    ('requirements', 32, 'consolidation_split_id', '_fld12032', NULL, 'uid', 'text', false, 1),
    ('requirements', 33, 'scheme_id', '_fld12033rref', NULL, 'uid', 'bytea', true, 1),
    ('requirements', 34, 'erp_basis_id', '_fld12034_type', NULL, 'multi_type', 'bigint', false, 1),
    ('requirements', 35, 'erp_basis2_id', '_fld12035_type', NULL, 'multi_type', 'bigint', false, 1),
    ('requirements', 36, 'accum_plan_worktime', '_fld12036', NULL, 'worktime', 'bigint', false, 1),
    ('requirements', 37, 'accum_plan_order_worktime', '_fld12037', NULL, 'worktime', 'bigint', false, 1),
    ('requirements', 38, 'accum_stock_worktime', '_fld12038', NULL, 'worktime', 'bigint', false, 1),
    ('requirements', 39, 'accum_stock_order_worktime', '_fld12039', NULL, 'worktime', 'bigint', false, 1),
    ('requirements', 40, 'accum_complete_percent', '_fld12040', NULL, 'complete_percent', 'bigint', false, 1),
    ('requirements', 41, 'accum_with_stock_complete_percent', '_fld12041', NULL, 'complete_percent', 'bigint', false, 1),
    ('requirements', 42, 'accum_order_complete_percent', '_fld12042', NULL, 'complete_percent', 'bigint', false, 1),
    ('requirements', 43, 'accum_with_stock_order_complete_percent', '_fld12043', NULL, 'complete_percent', 'bigint', false, 1),
    ('requirements', 44, 'dept_id', '_fld12044rref', NULL, 'uid', 'bytea', true, 1),
    ('requirements', 45, 'total_duration_secs', '_fld12045', '_fld17045', 'integer', 'bigint', false, 2),
    ('requirements', 46, 'total_duration_manufacturing_secs', '_fld12046', '_fld17046', 'integer', 'bigint', false, 2),
    ('requirements', 47, 'total_time_buffer_secs', '_fld12047', '_fld17047', 'integer', 'bigint', false, 2),
    ('requirements', 48, 'total_time_manufacturing_buffer_secs', '_fld12048', '_fld17048', 'integer', 'bigint', false, 2),
    ('requirements', 49, 'accum_fact_worktime', '_fld12049', '_fld17049', 'worktime', 'bigint', false, 2),
    ('requirements', 50, 'accum_norm_worktime', '_fld12050', '_fld17050', 'worktime', 'bigint', false, 2),
    ('requirements', 51, 'accum_fact_order_worktime', '_fld12051', '_fld17051', 'worktime', 'bigint', false, 2),
    ('requirements', 52, 'norm_complete_percent', '_fld12052', '_fld17052', 'complete_percent', 'bigint', false, 2),
    ('resources', 1, 'plan_id', '_fld12101rref', '_fld17101rref', 'uid', 'bytea', true, 12),
    ('resources', 2, 'section_id', '_fld12102rref', '_fld17102rref', 'uid', 'bytea', true, 12),
    ('resources', 3, 'resource_id', '_fld12103', '_fld17103', 'integer', 'bigint', false, 12),
    ('resources', 4, 'item_id', '_fld12104rref', '_fld17104rref', 'uid', 'bytea', true, 12),
    ('resources', 5, 'resource_name', '_fld12105', NULL, 'string', 'text', false, 1),
    ('resources', 6, 'resource_type_id', '_fld12106rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 7, 'characteristic_id', '_fld12107rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 8, 'serial_number_id', '_fld12108rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 9, 'source_dept_id', '_fld12109rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 10, 'purpose_id', '_fld12110rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 11, 'is_used', '_fld12111', NULL, 'boolean', 'boolean', false, 1),
    ('resources', 12, 'mrp_level', '_fld12112', NULL, 'integer', 'bigint', false, 1),
    ('resources', 13, 'mrp_number', '_fld12113', NULL, 'integer', 'bigint', false, 1),
    ('resources', 14, 'consolidation_split_id', '_fld12114', NULL, 'uid', 'text', false, 1),
    ('resources', 15, 'erp_basis_id', '_fld12115_type', NULL, 'multi_type', 'bigint', false, 1),
    ('resources', 16, 'erp_basis2_id', '_fld12116_type', NULL, 'multi_type', 'bigint', false, 1),
    ('resources', 17, 'bom_id', '_fld12117rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 18, 'route_id', '_fld12118rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 19, 'before_qty', '_fld12119', NULL, 'quantity', 'bigint', false, 1),
    ('resources', 20, 'reserved_qty', '_fld12120', NULL, 'quantity', 'bigint', false, 1),
    ('resources', 21, 'after_qty', '_fld12121', NULL, 'quantity', 'bigint', false, 1),
    ('resources', 22, 'tech_losses_qty', '_fld12122', NULL, 'quantity', 'bigint', false, 1),
    ('resources', 23, 'delivery_date', '_fld12123', NULL, 'datetime', 'timestamp', false, 1),
    ('resources', 24, 'begin_date', '_fld12124', NULL, 'datetime', 'timestamp', false, 1),
    ('resources', 25, 'end_date', '_fld12125', NULL, 'datetime', 'timestamp', false, 1),
    ('resources', 26, 'added_sec', '_fld12126', NULL, 'integer', 'bigint', false, 1),
    ('resources', 27, 'early_start', '_fld12127', NULL, 'datetime', 'timestamp', false, 1),
    ('resources', 28, 'early_manufacturing_start', '_fld12128', NULL, 'datetime', 'timestamp', false, 1),
    ('resources', 29, 'early_start_proximity_indicator', '_fld12129', NULL, 'integer', 'bigint', false, 1),
    ('resources', 30, 'early_manufacturing_start_proximity_indicator', '_fld12130', NULL, 'integer', 'bigint', false, 1),
    ('resources', 31, 'begin_date_proximity_indicator', '_fld12131', NULL, 'integer', 'bigint', false, 1),
    ('resources', 32, 'duration_days', '_fld12132', NULL, 'integer', 'bigint', false, 1),
    ('resources', 33, 'time_buffer_days', '_fld12133', NULL, 'integer', 'bigint', false, 1),
    ('resources', 34, 'current_plan_worktime', '_fld12134', NULL, 'worktime', 'bigint', false, 1),
    ('resources', 35, 'current_complete_percent', '_fld12135', NULL, 'complete_percent', 'bigint', false, 1),
    ('resources', 36, 'dept_id', '_fld12136rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 37, 'scheme_id', '_fld12137rref', NULL, 'uid', 'bytea', true, 1),
    ('resources', 38, 'is_incorrect', '_fld12138', NULL, 'boolean', 'boolean', false, 1),
    ('resources', 39, 'batch_id', '_fld12139rref', '_fld17139rref', 'uid', 'bytea', true, 2),
    ('resources', 40, 'duration_secs', '_fld12140', '_fld17140', 'integer', 'bigint', false, 2),
    ('resources', 41, 'time_buffer_secs', '_fld12141', '_fld17141', 'integer', 'bigint', false, 2),
    ('resources', 42, 'total_duration_secs', '_fld12142', '_fld17142', 'integer', 'bigint', false, 2),
    ('resources', 43, 'total_duration_manufacturing_secs', '_fld12143', '_fld17143', 'integer', 'bigint', false, 2),
    ('resources', 44, 'total_time_buffer_secs', '_fld12144', '_fld17144', 'integer', 'bigint', false, 2),
    ('resources', 45, 'total_time_manufacturing_buffer_secs', '_fld12145', '_fld17145', 'integer', 'bigint', false, 2),
    ('resources', 46, 'current_fact_worktime', '_fld12146', '_fld17146', 'worktime', 'bigint', false, 2),
    ('reserves', 1, 'plan_id', '_fld12201rref', '_fld17201rref', 'uid', 'bytea', true, 12),
    ('reserves', 2, 'section_id', '_fld12202rref', '_fld17202rref', 'uid', 'bytea', true, 12),
    ('reserves', 3, 'reserve_id', '_fld12203', '_fld17203', 'integer', 'bigint', false, 12),
    ('reserves', 4, 'requirement_id', '_fld12204', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 5, 'requirement_piece_id', '_fld12205', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 6, 'resource_id', '_fld12206', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 7, 'resource_piece_id', '_fld12207', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 8, 'build_id', '_fld12208', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 9, 'scheme_id', '_fld12209rref', NULL, 'uid', 'bytea', true, 1),
    ('reserves', 10, 'requirement_qty', '_fld12210', NULL, 'quantity', 'bigint', false, 1),
    ('reserves', 11, 'resource_qty', '_fld12211', NULL, 'quantity', 'bigint', false, 1),
    ('reserves', 12, 'is_secondary', '_fld12212', NULL, 'boolean', 'boolean', false, 1),
    ('reserves', 13, 'base_req_id', '_fld12213', NULL, 'integer', 'bigint', false, 1),
    ('reserves', 14, 'shortage_before_qty', '_fld12214', '_fld17214', 'quantity', 'bigint', false, 2),
    ('reserves', 15, 'shortage_after_qty', '_fld12215', '_fld17215', 'quantity', 'bigint', false, 2),
    ('reserves', 16, 'total_shortage_before_qty', '_fld12216', '_fld17216', 'quantity', 'bigint', false, 2),
    ('reserves', 17, 'total_shortage_after_qty', '_fld12217', '_fld17217', 'quantity', 'bigint', false, 2),
    ('reserves', 18, 'resource_before_qty', '_fld12218', '_fld17218', 'quantity', 'bigint', false, 2),
    ('reserves', 19, 'resource_after_qty', '_fld12219', '_fld17219', 'quantity', 'bigint', false, 2),
    ('reserves', 20, 'resource_growth_qty', '_fld12220', '_fld17220', 'quantity', 'bigint', false, 2),
    ('reserves', 21, 'tech_losses_qty', '_fld12221', '_fld17221', 'quantity', 'bigint', false, 2),
    ('reserves', 22, 'tech_losses_percent', '_fld12222', '_fld17222', 'tech_losses_percent', 'bigint', false, 2),
    ('reserves', 23, 'stock_qty', '_fld12223', '_fld17223', 'quantity', 'bigint', false, 2),
    ('reserves', 24, 'current_purchase_qty', '_fld12224', '_fld17224', 'quantity', 'bigint', false, 2),
    ('reserves', 25, 'current_batch_qty', '_fld12225', '_fld17225', 'quantity', 'bigint', false, 2),
    ('reserves', 26, 'new_purchase_qty', '_fld12226', '_fld17226', 'quantity', 'bigint', false, 2),
    ('reserves', 27, 'new_batch_qty', '_fld12227', '_fld17227', 'quantity', 'bigint', false, 2),
    ('requirement_pieces', 1, 'plan_id', '_fld12301rref', NULL, 'uid', 'bytea', true, 1),
    ('requirement_pieces', 2, 'section_id', '_fld12302rref', NULL, 'uid', 'bytea', true, 1),
    ('requirement_pieces', 3, 'requirement_piece_id', '_fld12303', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 4, 'requirement_id', '_fld12304', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 5, 'build_id', '_fld12305', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 6, 'ordered_qty', '_fld12306', NULL, 'quantity', 'bigint', false, 1),
    ('requirement_pieces', 7, 'required_qty', '_fld12307', NULL, 'quantity', 'bigint', false, 1),
    ('requirement_pieces', 8, 'build_type_id', '_fld12308rref', NULL, 'uid', 'bytea', true, 1),
    ('requirement_pieces', 9, 'basis_resource_id', '_fld12309', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 10, 'basis_resource_piece_id', '_fld12310', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 11, 'mrp_level', '_fld12311', NULL, 'integer', 'bigint', false, 1),
    ('requirement_pieces', 12, 'piece_percent', '_fld12312', NULL, 'piece_percent', 'bigint', false, 1),
    ('requirement_pieces', 13, 'accum_plan_worktime', '_fld12313', NULL, 'worktime', 'bigint', false, 1),
    ('requirement_pieces', 14, 'accum_fact_worktime', '_fld12314', NULL, 'worktime', 'bigint', false, 1),
    ('requirement_pieces', 15, 'accum_stock_worktime', '_fld12315', NULL, 'worktime', 'bigint', false, 1),
    ('resource_pieces', 1, 'plan_id', '_fld12401rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_pieces', 2, 'section_id', '_fld12402rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_pieces', 3, 'resource_piece_id', '_fld12403', NULL, 'integer', 'bigint', false, 1),
    ('resource_pieces', 4, 'resource_id', '_fld12404', NULL, 'integer', 'bigint', false, 1),
    ('resource_pieces', 5, 'build_id', '_fld12405', NULL, 'integer', 'bigint', false, 1),
    ('resource_pieces', 6, 'qty', '_fld12406', NULL, 'quantity', 'bigint', false, 1),
    ('resource_pieces', 7, 'resource_type_id', '_fld12407rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_pieces', 8, 'build_type_id', '_fld12408rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_pieces', 9, 'mrp_level', '_fld12409', NULL, 'integer', 'bigint', false, 1),
    ('resource_pieces', 10, 'piece_percent', '_fld12410', NULL, 'piece_percent', 'bigint', false, 1),
    ('resource_pieces', 11, 'current_plan_worktime', '_fld12411', NULL, 'worktime', 'bigint', false, 1),
    ('resource_pieces', 12, 'current_fact_worktime', '_fld12412', NULL, 'worktime', 'bigint', false, 1),
    ('resource_pieces', 13, 'current_stock_worktime', '_fld12413', NULL, 'worktime', 'bigint', false, 1),
    ('resource_pieces', 14, 'qty_stock', '_fld12414', NULL, 'quantity', 'bigint', false, 1),
    ('resource_pieces', 15, 'qty_current_purchase', '_fld12415', NULL, 'quantity', 'bigint', false, 1),
    ('resource_pieces', 16, 'qty_current_batch', '_fld12416', NULL, 'quantity', 'bigint', false, 1),
    ('resource_pieces', 17, 'qty_new_purchase', '_fld12417', NULL, 'quantity', 'bigint', false, 1),
    ('resource_pieces', 18, 'qty_new_batch', '_fld12418', NULL, 'quantity', 'bigint', false, 1),
    ('builds', 1, 'plan_id', '_fld12501rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 2, 'section_id', '_fld12502rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 3, 'build_id', '_fld12503', NULL, 'integer', 'bigint', false, 1),
    ('builds', 4, 'build_type_id', '_fld12504rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 5, 'build_name', '_fld12505', NULL, 'string', 'text', false, 1),
    ('builds', 6, 'required_qty', '_fld12506', NULL, 'quantity', 'bigint', false, 1),
    ('builds', 7, 'due_date', '_fld12507', NULL, 'datetime', 'timestamp', false, 1),
    ('builds', 8, 'product_id', '_fld12508rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 9, 'characteristic_id', '_fld12509rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 10, 'consolidation_split_id', '_fld12510', NULL, 'uid', 'text', false, 1),
    ('builds', 11, 'dept_id', '_fld12511rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 12, 'serial_number_id', '_fld12512rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 13, 'purpose_id', '_fld12513rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 14, 'priority', '_fld12514', NULL, 'integer', 'bigint', false, 1),
    ('builds', 15, 'erp_basis_id', '_fld12515_type', NULL, 'multi_type', 'bigint', false, 1),
    ('builds', 16, 'erp_basis2_id', '_fld12516_type', NULL, 'multi_type', 'bigint', false, 1),
    ('builds', 17, 'order_id', '_fld12517rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 18, 'customer_id', '_fld12518rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 19, 'source_id', '_fld12519rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 20, 'source_line_number', '_fld12520', NULL, 'integer', 'bigint', false, 1),
    ('builds', 21, 'plan_scenario_id', '_fld12521rref', NULL, 'uid', 'bytea', true, 1),
    ('builds', 22, 'order_type', '_fld12522', NULL, 'integer', 'bigint', false, 1),
    ('builds', 23, 'source_type', '_fld12523', NULL, 'integer', 'bigint', false, 1),
    ('builds', 24, 'is_incorrect', '_fld12524', NULL, 'boolean', 'boolean', false, 1),
    ('build_tree_nodes', 1, 'plan_id', '_fld12601rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 2, 'section_id', '_fld12602rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 3, 'build_id', '_fld12603', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 4, 'node_id', '_fld12604', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 5, 'parent_node_id', '_fld12605', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 6, 'item_id', '_fld12606rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 7, 'characteristic_id', '_fld12607rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 8, 'norm', '_fld12608', NULL, 'norm', 'bigint', false, 1),
    ('build_tree_nodes', 9, 'norm_base', '_fld12609', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 10, 'ordered_qty', '_fld12610', NULL, 'quantity', 'bigint', false, 1),
    ('build_tree_nodes', 11, 'required_qty', '_fld12611', NULL, 'quantity', 'bigint', false, 1),
    ('build_tree_nodes', 12, 'bom_id', '_fld12612rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 13, 'route_id', '_fld12613rref', NULL, 'uid', 'bytea', true, 1),
    ('build_tree_nodes', 14, 'current_norm_worktime', '_fld12614', NULL, 'worktime', 'bigint', false, 1),
    ('build_tree_nodes', 15, 'accum_norm_worktime', '_fld12615', NULL, 'worktime', 'bigint', false, 1),
    ('build_tree_nodes', 16, 'hierarchy_code', '_fld12616', NULL, 'string', 'text', false, 1),
    ('build_tree_nodes', 17, 'level', '_fld12617', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 18, 'line_number', '_fld12618', NULL, 'integer', 'bigint', false, 1),
    ('build_tree_nodes', 19, 'is_incorrect', '_fld12619', NULL, 'boolean', 'boolean', false, 1),
    ('build_tree_nodes', 20, 'root_node_id', '_fld12620', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 1, 'plan_id', '_fld12701rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 2, 'section_id', '_fld12702rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 3, 'resource_operation_id', '_fld12703', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 4, 'resource_id', '_fld12704', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 5, 'line_number', '_fld12705', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 6, 'wcg_id', '_fld12706rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 7, 'begin_date', '_fld12707', NULL, 'datetime', 'timestamp', false, 1),
    ('resource_operations', 8, 'end_date', '_fld12708', NULL, 'datetime', 'timestamp', false, 1),
    ('resource_operations', 9, 'added_sec', '_fld12709', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 10, 'duration_secs', '_fld12710', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 11, 'operation_number', '_fld12711', NULL, 'string', 'text', false, 1),
    ('resource_operations', 12, 'operation_type_id', '_fld12712rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 13, 'plan_worktime', '_fld12713', NULL, 'worktime', 'bigint', false, 1),
    ('resource_operations', 14, 'fact_worktime', '_fld12714', NULL, 'worktime', 'bigint', false, 1),
    ('resource_operations', 15, 'norm_item_worktime', '_fld12715', NULL, 'worktime', 'bigint', false, 1),
    ('resource_operations', 16, 'norm_base_worktime', '_fld12716', NULL, 'integer', 'bigint', false, 1),
    ('resource_operations', 17, 'remain_worktime', '_fld12717', NULL, 'worktime', 'bigint', false, 1),
    ('resource_operations', 18, 'tech_operation_id', '_fld12718rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 19, 'batch_operation_id', '_fld12719rref', NULL, 'uid', 'bytea', true, 1),
    ('resource_operations', 20, 'plan_qty', '_fld12720', NULL, 'quantity', 'bigint', false, 1),
    ('resource_operations', 21, 'fact_qty', '_fld12721', NULL, 'quantity', 'bigint', false, 1),
    ('resource_operations', 22, 'remain_qty', '_fld12722', NULL, 'quantity', 'bigint', false, 1),
    ('resource_operations', 23, 'defect_qty', '_fld12723', NULL, 'quantity', 'bigint', false, 1),
    ('resource_operations', 24, 'complete_percent', '_fld12724', NULL, 'complete_percent', 'bigint', false, 1),
    ('wcg_operation_workload', 1, 'plan_id', '_fld12801rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_operation_workload', 2, 'section_id', '_fld12802rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_operation_workload', 3, 'line_number', '_fld12803', NULL, 'integer', 'bigint', false, 1),
    ('wcg_operation_workload', 4, 'resource_id', '_fld12804', NULL, 'integer', 'bigint', false, 1),
    ('wcg_operation_workload', 5, 'resource_operation_id', '_fld12805', NULL, 'integer', 'bigint', false, 1),
    ('wcg_operation_workload', 6, 'date', '_fld12806', NULL, 'datetime', 'timestamp', false, 1),
    ('wcg_operation_workload', 7, 'workload', '_fld12807', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload', 1, 'plan_id', '_fld12901rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload', 2, 'section_id', '_fld12902rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload', 3, 'line_number', '_fld12903', NULL, 'integer', 'bigint', false, 1),
    ('wcg_workload', 4, 'wcg_id', '_fld12904rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload', 5, 'date', '_fld12905', NULL, 'datetime', 'timestamp', false, 1),
    ('wcg_workload', 6, 'capacity', '_fld12906', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload', 7, 'workload', '_fld12907', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload', 8, 'remaining_capacity', '_fld12908', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload_matrix', 1, 'plan_id', '_fld13001rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload_matrix', 2, 'section_id', '_fld13002rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload_matrix', 3, 'line_number', '_fld13003', NULL, 'integer', 'bigint', false, 1),
    ('wcg_workload_matrix', 4, 'wcg_id', '_fld13004rref', NULL, 'uid', 'bytea', true, 1),
    ('wcg_workload_matrix', 5, 'date', '_fld13005', NULL, 'datetime', 'timestamp', false, 1),
    ('wcg_workload_matrix', 6, 'capacity', '_fld13006', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload_matrix', 7, 'mrp_workload', '_fld13007', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload_matrix', 8, 'aps_workload', '_fld13008', NULL, 'worktime', 'bigint', false, 1),
    ('wcg_workload_matrix', 9, 'used_in_mrp', '_fld13009', NULL, 'boolean', 'boolean', false, 1),
    ('wcg_workload_matrix', 10, 'used_in_aps', '_fld13010', NULL, 'boolean', 'boolean', false, 1),
    ('messages', 1, 'plan_id', '_fld13101rref', NULL, 'uid', 'bytea', true, 1),
    ('messages', 2, 'section_id', '_fld13102rref', NULL, 'uid', 'bytea', true, 1),
    ('messages', 3, 'message_id', '_fld13103', NULL, 'integer', 'bigint', false, 1),
    ('messages', 4, 'message_type_id', '_fld13104', NULL, 'integer', 'bigint', false, 1),
    ('messages', 5, 'date', '_fld13105', NULL, 'datetime', 'timestamp', false, 1),
    ('messages', 6, 'object_type1', '_fld13106', NULL, 'integer', 'bigint', false, 1),
    ('messages', 7, 'object_id1', '_fld13107', NULL, 'string', 'text', false, 1),
    ('messages', 8, 'object_type2', '_fld13108', NULL, 'integer', 'bigint', false, 1),
    ('messages', 9, 'object_id2', '_fld13109', NULL, 'string', 'text', false, 1),
    ('messages', 10, 'object_type3', '_fld13110', NULL, 'integer', 'bigint', false, 1),
    ('messages', 11, 'object_id3', '_fld13111', NULL, 'string', 'text', false, 1),
    ('messages', 12, 'object_type4', '_fld13112', NULL, 'integer', 'bigint', false, 1),
    ('messages', 13, 'object_id4', '_fld13113', NULL, 'string', 'text', false, 1),
    ('messages', 14, 'item_id', '_fld13114rref', NULL, 'uid', 'bytea', true, 1),
    ('messages', 15, 'bom_id', '_fld13115rref', NULL, 'uid', 'bytea', true, 1),
    ('message_references', 1, 'plan_id', '_fld13201rref', NULL, 'uid', 'bytea', true, 1),
    ('message_references', 2, 'section_id', '_fld13202rref', NULL, 'uid', 'bytea', true, 1),
    ('message_references', 3, 'message_reference_id', '_fld13203', NULL, 'integer', 'bigint', false, 1),
    ('message_references', 4, 'message_id', '_fld13204', NULL, 'integer', 'bigint', false, 1),
    ('message_references', 5, 'item_id', '_fld13205rref', NULL, 'uid', 'bytea', true, 1),
    ('message_types', 1, 'message_type_id', '_fld13301', NULL, 'integer', 'bigint', false, 1),
    ('message_types', 2, 'severity', '_fld13302', NULL, 'integer', 'bigint', false, 1),
    ('message_types', 3, 'name', '_fld13303', NULL, 'string', 'text', false, 1),
    ('message_types', 4, 'description', '_fld13304', NULL, 'string', 'text', false, 1),
    ('plan_statistics', 1, 'plan_id', '_fld13401rref', NULL, 'uid', 'bytea', true, 1),
    ('plan_statistics', 2, 'section_id', '_fld13402rref', NULL, 'uid', 'bytea', true, 1),
    ('plan_statistics', 3, 'queue_id', '_fld13403', NULL, 'integer', 'bigint', false, 1),
    ('plan_statistics', 4, 'is_internal', '_fld13404', NULL, 'boolean', 'boolean', false, 1),
    ('plan_statistics', 5, 'is_from_1c', '_fld13405', NULL, 'boolean', 'boolean', false, 1),
    ('plan_statistics', 6, 'date', '_fld13406', NULL, 'datetime', 'timestamp', false, 1),
    ('plan_statistics', 7, 'duration_ms', '_fld13407', NULL, 'integer', 'bigint', false, 1),
    ('plan_statistics', 8, 'table_pg_name', '_fld13408', NULL, 'string', 'text', false, 1),
    ('plan_statistics', 9, 'processing_batch_num', '_fld13409', NULL, 'integer', 'bigint', false, 1),
    ('plan_statistics', 10, 'num_batches_total', '_fld13410', NULL, 'integer', 'bigint', false, 1),
    ('plan_statistics', 11, 'num_rows_total', '_fld13411', NULL, 'integer', 'bigint', false, 1);

COMMIT;
