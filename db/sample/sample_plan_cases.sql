-- What a planner meets in real ERP data, added to the sample plan (load
-- after db/sample/sample_plan.sql; the demo loads db/sample/*.sql in name
-- order). Each case is planned around, and the plan's user messages say
-- what was found:
--
--   * the plan overrides the name of bearing 6204-2RS in its own layer, so
--     the item is read twice: every reference to it is linked to the plan's
--     row, with message 15 (a repeated unique key) per referring table;
--   * the casing's bill of materials names a primer (e0...09) that is not
--     among the items: the line is dropped, with message 13;
--   * build 5 asks for a product (e0...0a) that is not among the items: it
--     is kept, marked incorrect, with message 13, and gets no product tree;
--   * assembly A is made from assembly B, which is made from two of A: the
--     tree of build 4 is cut where A repeats, with message 12 naming A, B, A;
--   * the shaft has a transfer scheme without a department: it serves every
--     department without a shaft scheme of its own ("Склад", "Цех 2" and
--     the empty one), each as a transfer from that same department, so the
--     tree of build 6 (shafts for "Цех 2") stops at its first transfer.

BEGIN;

-- The common plan's master data.
INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-00000000000b', 'УА-1', 'Узел А', true),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-00000000000c', 'УБ-1', 'Узел Б', true);

-- The plan's own name for an item of the common plan.
INSERT INTO items (plan_id, section_id, item_id, item_code, item_name, is_integer) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001',
     'e0000000-0000-0000-0000-000000000007', '6204-2RS', 'Подшипник 6204-2RS (закрытый)', true);

INSERT INTO boms (plan_id, section_id, bom_id) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000004'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000005');

INSERT INTO bom_materials (plan_id, section_id, bom_id, line_number, material_id, characteristic_id, norm,
                           norm_base, bom_name, material_name) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000002', 2, 'e0000000-0000-0000-0000-000000000009',
     '00000000-0000-0000-0000-000000000000', 150, 1, 'Корпус литьё', 'Грунтовка ГФ-021, кг'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000004', 1, 'e0000000-0000-0000-0000-00000000000c',
     '00000000-0000-0000-0000-000000000000', 1000, 1, 'Узел А сборка', 'Узел Б'),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'b0000000-0000-0000-0000-000000000005', 1, 'e0000000-0000-0000-0000-00000000000b',
     '00000000-0000-0000-0000-000000000000', 2000, 1, 'Узел Б сборка', 'Узел А');

INSERT INTO mrp_schemes (plan_id, section_id, scheme_id, item_id, characteristic_id, dept_id, providing_type,
                         bom_id, route_id, is_phantom, source_dept_id, leadtime_secs, order_policy,
                         consolidation_period_secs, fixed_qty, batch_minimum_qty, batch_maximum_qty,
                         batch_multiplicity_qty, tech_losses_qty, tech_losses_percent) VALUES
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-00000000000a', 'e0000000-0000-0000-0000-00000000000b',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000004', NULL, false, NULL,
     86400, NULL, 0, NULL, 0, 0, 1000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-00000000000b', 'e0000000-0000-0000-0000-00000000000c',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 2,
     'b0000000-0000-0000-0000-000000000005', NULL, false, NULL,
     86400, NULL, 0, NULL, 0, 0, 1000, 0, 0),
    ('a0000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000001',
     'f0000000-0000-0000-0000-00000000000c', 'e0000000-0000-0000-0000-000000000003',
     '00000000-0000-0000-0000-000000000000', NULL, 3,
     NULL, NULL, false, 'd0000000-0000-0000-0000-000000000001',
     86400, NULL, 0, NULL, 0, 0, 1000, 0, 0);

-- The plan's further builds: assembly A, a product missing from the items,
-- and shafts for "Цех 2" (d0...03).
INSERT INTO builds (plan_id, section_id, build_id, build_type, build_type_id, build_name, required_qty, due_date,
                    product_id, characteristic_id, consolidation_split_id, dept_id, dept_code, serial_number_id,
                    purpose_id, priority, erp_basis_1c_type, erp_basis_id, erp_basis2_1c_type, erp_basis2_id,
                    order_id, customer_id, source_id, source_line_number, plan_scenario_id, order_type,
                    source_type) VALUES
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 4, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ на сборку 3 от 01.03.2024', 3000, '2024-04-10 00:00:00',
     'e0000000-0000-0000-0000-00000000000b', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 3,
     5, '', 5, '', '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 0, '00000000-0000-0000-0000-000000000000', 0, 0),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 5, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ клиента 21 от 28.02.2024', 1000, '2024-04-20 00:00:00',
     'e0000000-0000-0000-0000-00000000000a', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000001', 'Ц1',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 3,
     5, '', 5, '', '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 0, '00000000-0000-0000-0000-000000000000', 0, 0),
    ('a0000000-0000-0000-0000-000000000003', 'a1000000-0000-0000-0000-000000000001', 6, 1,
     'a2000000-0000-0000-0000-000000000001', 'Заказ на перемещение 4 от 01.03.2024', 4000, '2024-04-01 00:00:00',
     'e0000000-0000-0000-0000-000000000003', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 'd0000000-0000-0000-0000-000000000003', 'Ц2',
     '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000', 3,
     5, '', 5, '', '00000000-0000-0000-0000-000000000000', '00000000-0000-0000-0000-000000000000',
     '00000000-0000-0000-0000-000000000000', 0, '00000000-0000-0000-0000-000000000000', 0, 0);

COMMIT;
