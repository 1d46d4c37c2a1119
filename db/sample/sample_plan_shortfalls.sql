-- What the MRP of the sample plan cannot cover, and why (load after the
-- other db/sample files; the demo loads db/sample/*.sql in name order):
--
--   * the cover batch (db/sample/sample_plan_mrp.sql) also needs four M10
--     bolts per cover, which no scheme supplies: the requirement stays
--     uncovered, and the text log says that it has no scheme;
--   * it needs a gasket per cover as well, which "Цех 1" takes only from
--     what it has (a scheme for current resources only) and has none of:
--     the requirement stays uncovered without a word;
--   * the plan ends on 1 May, and a further order for five pumps is due on
--     15 May: the build gets its product tree but no requirement.

BEGIN;

UPDATE plans SET mrp_end_date = '2024-05-01 00:00:00' WHERE plan_id = 'a0000000-0000-0000-0000-000000000003';

INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-00000000000e', 'М10', 'Болт М10', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-00000000000f', 'ПР-10', 'Прокладка крышки', true);

INSERT INTO mrp_schemes (plan_id, section_id, scheme_id, item_id, characteristic_id, dept_id, providing_type,
                         bom_id, route_id, is_phantom, source_dept_id, leadtime_secs, order_policy,
                         consolidation_period_secs, fixed_qty, batch_minimum_qty, batch_maximum_qty,
                         batch_multiplicity_qty, tech_losses_qty, tech_losses_percent) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-00000000000e', 'e0000000-0000-0000-0000-00000000000f',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 6,
     NULL, NULL, false, NULL, 0, NULL, 0, NULL, 0, 0, 1000, 0, 0);

INSERT INTO batch_materials (plan_id, section_id, batch_id, line_number, material_name, ordered_qty, required_qty,
                             material_id, characteristic_id, line_code_1c) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000002', 2, 'Болт М10', 24000, 24000,
     'e0000000-0000-0000-0000-00000000000e', '00000000-0000-0000-0000-000000000000', 2),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'f1000000-0000-0000-0000-000000000002', 3, 'Прокладка крышки', 6000, 6000,
     'e0000000-0000-0000-0000-00000000000f', '00000000-0000-0000-0000-000000000000', 3);

INSERT INTO builds (plan_id, section_id, build_id, build_type, build_type_id, build_name, required_qty, due_date,
                    product_id, characteristic_id, consolidation_split_id, dept_id, dept_code, serial_number_id,
                    purpose_id, priority, erp_basis_1c_type, erp_basis_id, erp_basis2_1c_type, erp_basis2_id,
                    order_id, customer_id, source_id, source_line_number, plan_scenario_id, order_type,
                    source_type) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 8, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ клиента 25 от 01.03.2024', 5000, '2024-05-15 00:00:00',
     'e0000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 3,
     5, '', 5, '', '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 0, '00000000-0000-0000-0000-000000000000', 0, 0);

COMMIT;
