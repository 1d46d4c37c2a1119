-- The MRP's stock buffers and forced use in the sample plan (load after
-- db/sample/sample_plan.sql and db/sample/sample_plan_cases.sql; the demo
-- loads db/sample/*.sql in name order):
--
--   * the min/max buffer of bearings 6204 in "Цех 1" (sample_plan.sql)
--     starts below its minimum: 10 on stock against 20, so the MRP orders
--     up to 60 on 1 March, and the pumps' bearings come out of that order;
--   * pump covers (e0...0d) are made in "Цех 1" from cast iron, and a batch
--     of six is under way, but nothing in the plan needs covers. With
--     forced use of current batches on, the MRP gives the batch a build of
--     type 5 ("ЗНП" and the batch's name) that takes all six, so the
--     batch's cast iron and its remaining work are planned too.

BEGIN;

INSERT INTO plan_parameters (plan_id, parameter_name, parameter_value) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'force_use_current_manufacturing_batches', 'true');

INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-00000000000d', 'НЦ-10.03', 'Крышка насоса', true);

INSERT INTO boms (plan_id, section_id, bom_id) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000006');

-- Cover: 3 kg of cast iron, turned and painted like the casing.
INSERT INTO bom_materials (plan_id, section_id, bom_id, line_number, material_id, characteristic_id, norm,
                           norm_base, bom_name, material_name) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000006', 1, 'e0000000-0000-0000-0000-000000000004',
     '00000000-0000-0000-0000-000000000000', 3000, 1, 'Крышка литьё', 'Чугун СЧ20, кг');

INSERT INTO mrp_schemes (plan_id, section_id, scheme_id, item_id, characteristic_id, dept_id, providing_type,
                         bom_id, route_id, is_phantom, source_dept_id, leadtime_secs, order_policy,
                         consolidation_period_secs, fixed_qty, batch_minimum_qty, batch_maximum_qty,
                         batch_multiplicity_qty, tech_losses_qty, tech_losses_percent) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-00000000000d', 'e0000000-0000-0000-0000-00000000000d',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000006', 'b1000000-0000-0000-0000-000000000002', false, NULL,
     172800, NULL, 0, NULL, 0, 0, 1000, 0, 0);

-- The cover batch: six covers due on 15 March, with 18 kg of cast iron
-- still to issue and an hour of its three hours of turning done.
INSERT INTO resources (plan_id, section_id, resource_id, resource_name, resource_type, item_code, batch_id,
                       item_name, before_qty, reserved_qty, after_qty, tech_losses_qty, item_id,
                       characteristic_id, serial_number_id, purpose_id, erp_basis_1c_type, erp_basis_id,
                       erp_basis2_1c_type, erp_basis2_id, delivery_date, begin_date, end_date, dept_id,
                       source_dept_id, scheme_id) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 6,
     'Заказ на производство 9 от 04.03.2024', 3, 'НЦ-10.03', 'f1000000-0000-0000-0000-000000000002',
     'Крышка насоса', 6000, 0, 6000, 0, 'e0000000-0000-0000-0000-00000000000d',
     '00000000-0000-0000-0000-000000000000', NULL, NULL, 1, 'f2000000-0000-0000-0000-000000000009', 5, '',
     '2024-03-15 00:00:00', '2024-03-11 08:00:00', '2024-03-15 17:00:00', 'd0000000-0000-0000-0000-000000000001',
     NULL, 'f0000000-0000-0000-0000-00000000000d');

INSERT INTO batch_materials (plan_id, section_id, batch_id, line_number, material_name, ordered_qty, required_qty,
                             material_id, characteristic_id, line_code_1c) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000002', 1, 'Чугун СЧ20, кг', 18000, 18000,
     'e0000000-0000-0000-0000-000000000004', '00000000-0000-0000-0000-000000000000', 1);

INSERT INTO batch_operations (plan_id, section_id, batch_id, line_number, operation_number, operation_type_id,
                              plan_worktime_secs, fact_worktime_secs, wcg_id) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000002', 1, '010', 'b3000000-0000-0000-0000-000000000002', 10800, 3600,
     'c0000000-0000-0000-0000-000000000002');

COMMIT;
