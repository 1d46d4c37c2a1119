-- The external database: the control tables that steer the engine, the
-- input tables of the plans and the result tables it writes, each under the
-- system's own names. Load it into an empty database:
--
--   psql -v ON_ERROR_STOP=1 -d DBNAME -f db/external.sql
--
-- Conventions:
--   * Identifiers are 36-character lowercase texts
--     ("1f2e3d4c-0000-0000-0000-000000000000"); the all-zero identifier
--     stands for "none" in a column that always holds an identifier.
--   * Quantities, norms, percentages and worktimes are integers already
--     scaled by the plan's multipliers.
--   * Durations ending in _secs are seconds, _days days; date-times carry no
--     zone.
--   * A column is nullable exactly where the engine has an absent value for
--     it: optional input fields, and result fields written as absent.
--   * Every plan-dependent row carries plan_id and section_id: section 1
--     ("Common") holds a plan's input rows, 2 its MRP results, 3 its APS
--     results. The tables are read and deleted by plan and section, hence
--     the index on (plan_id, section_id) of each.
--   * builds and resources hold a plan's input rows (section 1) and its
--     results (sections 2 and 3) in one table; the columns only results
--     fill have defaults so that input rows can leave them out.

BEGIN;

------------------------------------------------------------------------
-- Control tables
------------------------------------------------------------------------

-- Plans waiting in status 2 are calculated one at a time; the engine moves
-- a plan to 4 (calculating), 10 (writing) and 70 (written).
CREATE TABLE plans (
    plan_id          text NOT NULL PRIMARY KEY,
    mrp_begin_date   timestamp without time zone,  -- absent: the time the plan is taken
    mrp_end_date     timestamp without time zone,
    aps_horizon_days integer,                      -- absent or 0: 1000 days
    status           integer NOT NULL,
    write_queue_id   text NOT NULL
);

-- Per-plan overrides of the default plan parameters, applied in the order
-- read.
CREATE TABLE plan_parameters (
    plan_id         text NOT NULL,
    parameter_name  text NOT NULL,
    parameter_value text
);
CREATE INDEX plan_parameters_plan_idx ON plan_parameters (plan_id);

-- The platform (internal database) names of the system's tables.
CREATE TABLE meta_tables (
    table_pg_name     text NOT NULL,
    table_1c_name     text NOT NULL,
    table_1c_ext_name text NOT NULL DEFAULT '',  -- empty: the table has no extension table
    number_of_fields  integer NOT NULL
);

-- The platform names and kinds of the system's columns. load_to_1c_method:
-- -2 or 1 main table only, 2 extension table only, 12 or 21 both.
CREATE TABLE meta_fields (
    table_pg_name     text NOT NULL,
    line_number       integer NOT NULL,
    field_pg_name     text NOT NULL,
    field_1c_name     text NOT NULL,
    field_1c_ext_name text,                     -- absent: no column in the extension table
    ext_data_type     text NOT NULL DEFAULT '',  -- selects the multiplier of decimal columns
    data_type         text NOT NULL,             -- PostgreSQL type of the platform column
    is_uid_1c         boolean NOT NULL,          -- the platform column holds a 16-byte reference
    load_to_1c_method integer NOT NULL
);

-- Platform identifiers: partition "plans" names the common plan,
-- "plan_sections" maps section codes 1-4, "build_types" build types 1-5,
-- "resource_types" resource types 1-7.
CREATE TABLE object_types (
    object_type_id   text NOT NULL,
    object_type_code integer NOT NULL,
    partition_name   text NOT NULL
);

-- Which plan layers each input table is read from, stored under the master
-- plan. A flag 0 skips the layer, 1 takes it and stops, any other value
-- takes it and goes on, in the order current, base (master), common. A
-- table without a row is read from the common plan only.
CREATE TABLE meta_tables_read_queue (
    plan_id       text NOT NULL,
    table_pg_name text NOT NULL,
    read_common   integer NOT NULL,
    read_base     integer NOT NULL,
    read_current  integer NOT NULL
);
CREATE INDEX meta_tables_read_queue_plan_idx ON meta_tables_read_queue (plan_id);

-- What the result writer writes, in line_number order. A row with an empty
-- (or absent) section names a pipeline stage ("reading_data",
-- "calculation", "finished") for the plan statistics; section_code is
-- otherwise "Common", "MRP", "APS" or "MES".
CREATE TABLE meta_tables_write_queue (
    write_queue_id text NOT NULL,
    section_code   text,
    line_number    integer NOT NULL,
    queue_number   integer NOT NULL,
    table_pg_name  text NOT NULL,
    is_table       boolean NOT NULL,
    write_external boolean NOT NULL,
    write_internal boolean NOT NULL,
    is_extension   boolean NOT NULL
);
CREATE INDEX meta_tables_write_queue_queue_idx ON meta_tables_write_queue (write_queue_id);

-- Progress lines of the engine, emptied when a process starts.
CREATE TABLE plan_text_log (
    plan_id     text NOT NULL,
    line_number integer NOT NULL,
    date        timestamp without time zone NOT NULL,
    text        text NOT NULL
);

-- One row per pipeline stage and per write-queue row written; queue_id is
-- the write-queue row's line_number.
CREATE TABLE plan_statistics (
    plan_id              text NOT NULL,
    section_id           text NOT NULL,
    queue_id             integer NOT NULL,
    is_internal          boolean NOT NULL,
    is_from_1c           boolean NOT NULL,
    date                 timestamp without time zone NOT NULL,
    duration_ms          integer NOT NULL,
    table_pg_name        text NOT NULL,
    processing_batch_num integer NOT NULL,
    num_batches_total    integer NOT NULL,
    num_rows_total       integer NOT NULL
);
CREATE INDEX plan_statistics_plan_queue_idx ON plan_statistics (plan_id, queue_id);

------------------------------------------------------------------------
-- Input tables (section 1 of a plan)
------------------------------------------------------------------------

CREATE TABLE items (
    plan_id    text NOT NULL,
    section_id text NOT NULL,
    item_id    text NOT NULL,
    item_code  text NOT NULL DEFAULT '',
    item_name  text NOT NULL DEFAULT '',
    is_integer boolean  -- absent: not counted in whole units
);
CREATE INDEX items_plan_section_idx ON items (plan_id, section_id);

CREATE TABLE boms (
    plan_id    text NOT NULL,
    section_id text NOT NULL,
    bom_id     text NOT NULL
);
CREATE INDEX boms_plan_section_idx ON boms (plan_id, section_id);

CREATE TABLE bom_materials (
    plan_id           text NOT NULL,
    section_id        text NOT NULL,
    bom_id            text NOT NULL,
    line_number       integer NOT NULL,
    material_id       text NOT NULL,
    characteristic_id text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    norm              bigint NOT NULL,  -- per norm_base units of the product
    norm_base         integer,          -- absent: 1
    bom_name          text NOT NULL DEFAULT '',
    material_name     text NOT NULL DEFAULT ''
);
CREATE INDEX bom_materials_plan_section_idx ON bom_materials (plan_id, section_id);

CREATE TABLE routes (
    plan_id    text NOT NULL,
    section_id text NOT NULL,
    route_id   text NOT NULL
);
CREATE INDEX routes_plan_section_idx ON routes (plan_id, section_id);

CREATE TABLE route_operations (
    plan_id                 text NOT NULL,
    section_id              text NOT NULL,
    route_id                text NOT NULL,
    line_number             integer NOT NULL,
    tech_operation_id       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    operation_number        text NOT NULL DEFAULT '',
    operation_type_id       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    wcg_id                  text NOT NULL,
    norm_item_worktime_secs bigint NOT NULL,  -- per norm_base_worktime units of the product
    norm_base_worktime      integer NOT NULL
);
CREATE INDEX route_operations_plan_section_idx ON route_operations (plan_id, section_id);

-- Read whole, whatever the plan and section.
CREATE TABLE mrp_schemes (
    plan_id                   text NOT NULL,
    section_id                text NOT NULL,
    scheme_id                 text NOT NULL,
    item_id                   text NOT NULL,
    characteristic_id         text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    dept_id                   text,     -- absent: every department without a scheme of its own
    providing_type            integer NOT NULL,  -- 1 purchase, 2 manufacture, 3 transfer, 6 current resources only
    bom_id                    text,
    route_id                  text,
    is_phantom                boolean NOT NULL DEFAULT false,
    source_dept_id            text,     -- the department a transfer takes from
    leadtime_secs             integer NOT NULL,
    order_policy              integer,  -- absent: 0; 2 fixed quantity, 3 no consolidation
    consolidation_period_secs integer NOT NULL DEFAULT 0,
    fixed_qty                 bigint,
    batch_minimum_qty         bigint NOT NULL DEFAULT 0,
    batch_maximum_qty         bigint NOT NULL DEFAULT 0,
    batch_multiplicity_qty    bigint NOT NULL DEFAULT 0,
    tech_losses_qty           bigint NOT NULL DEFAULT 0,
    tech_losses_percent       bigint NOT NULL DEFAULT 0
);
CREATE INDEX mrp_schemes_plan_section_idx ON mrp_schemes (plan_id, section_id);

CREATE TABLE allowed_substitutes_single (
    plan_id                  text NOT NULL,
    section_id               text NOT NULL,
    line_number              integer NOT NULL,
    parent_item_id           text,
    parent_bom_id            text,
    parent_characteristic_id text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    item_id1                 text NOT NULL,  -- the item required
    characteristic_id1       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    item_id2                 text NOT NULL,  -- the item that may cover it
    characteristic_id2       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    coefficient              bigint NOT NULL,  -- of item 2 per unit of item 1
    is_mutual                boolean NOT NULL,
    is_permanent             boolean NOT NULL
);
CREATE INDEX allowed_substitutes_single_plan_section_idx ON allowed_substitutes_single (plan_id, section_id);

CREATE TABLE batch_materials (
    plan_id           text NOT NULL,
    section_id        text NOT NULL,
    batch_id          text NOT NULL,
    line_number       integer NOT NULL,
    material_name     text,
    ordered_qty       bigint NOT NULL,
    required_qty      bigint NOT NULL,
    material_id       text NOT NULL,
    characteristic_id text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    line_code_1c      integer
);
CREATE INDEX batch_materials_plan_section_idx ON batch_materials (plan_id, section_id);

CREATE TABLE batch_operations (
    plan_id            text NOT NULL,
    section_id         text NOT NULL,
    batch_id           text NOT NULL,
    line_number        integer NOT NULL,
    operation_number   text NOT NULL DEFAULT '',
    operation_type_id  text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    plan_worktime_secs bigint NOT NULL,
    fact_worktime_secs bigint NOT NULL,
    wcg_id             text NOT NULL
);
CREATE INDEX batch_operations_plan_section_idx ON batch_operations (plan_id, section_id);

CREATE TABLE ddmrp_stock_buffers (
    plan_id           text NOT NULL,
    section_id        text NOT NULL,
    item_id           text NOT NULL,
    characteristic_id text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    dept_id           text NOT NULL,
    begin_date        timestamp without time zone NOT NULL,
    minimum_qty       bigint NOT NULL,
    maximum_qty       bigint NOT NULL
);
CREATE INDEX ddmrp_stock_buffers_plan_section_idx ON ddmrp_stock_buffers (plan_id, section_id);

CREATE TABLE wcgs (
    plan_id       text NOT NULL,
    section_id    text NOT NULL,
    wcg_id        text NOT NULL,
    wcg_code      text NOT NULL DEFAULT '',
    wcg_name      text NOT NULL DEFAULT '',
    is_critical   boolean NOT NULL,
    capacity_secs bigint NOT NULL,  -- default capacity of one day
    is_five_days  boolean NOT NULL
);
CREATE INDEX wcgs_plan_section_idx ON wcgs (plan_id, section_id);

-- Replaces the group's default capacity on the day that holds date.
CREATE TABLE wcg_capacities (
    plan_id       text NOT NULL,
    section_id    text NOT NULL,
    wcg_id        text NOT NULL,
    date          timestamp without time zone NOT NULL,
    capacity_secs bigint NOT NULL
);
CREATE INDEX wcg_capacities_plan_section_idx ON wcg_capacities (plan_id, section_id);

------------------------------------------------------------------------
-- Input and result tables
------------------------------------------------------------------------

-- Section 1: the builds of the plan; section 2: every build of the MRP,
-- the artificial ones included. A multi-type pair holds type code 1 and an
-- identifier, or 0/5 and a text.
CREATE TABLE builds (
    plan_id                text NOT NULL,
    section_id             text NOT NULL,
    build_id               integer NOT NULL,
    build_type             integer NOT NULL,  -- 1 ordinary, 2 restocking, 3 surplus, 4 technical loss, 5 forced use
    build_type_id          text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    build_name             text NOT NULL DEFAULT '',
    required_qty           bigint NOT NULL,
    due_date               timestamp without time zone NOT NULL,
    product_id             text,  -- absent: a build without a product
    characteristic_id      text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    consolidation_split_id text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    dept_id                text NOT NULL,
    dept_code              text NOT NULL DEFAULT '',
    serial_number_id       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    purpose_id             text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    priority               integer NOT NULL DEFAULT 0,
    erp_basis_1c_type      integer NOT NULL DEFAULT 5,
    erp_basis_id           text,
    erp_basis2_1c_type     integer NOT NULL DEFAULT 5,
    erp_basis2_id          text,
    order_id               text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    customer_id            text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    source_id              text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    source_line_number     integer NOT NULL DEFAULT 0,
    plan_scenario_id       text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    order_type             integer NOT NULL DEFAULT 0,
    source_type            integer NOT NULL DEFAULT 0,
    is_incorrect           boolean NOT NULL DEFAULT false
);
CREATE INDEX builds_plan_section_idx ON builds (plan_id, section_id);

-- Section 1: the current resources of the plan (resource types 1 stock,
-- 2 current purchase, 3 current manufacturing batch, 4 current transfer);
-- sections 2 and 3: every resource of the MRP and the APS, new ones
-- (types 5-7) included.
CREATE TABLE resources (
    plan_id                                       text NOT NULL,
    section_id                                    text NOT NULL,
    resource_id                                   integer NOT NULL,
    item_id                                       text NOT NULL,
    resource_name                                 text NOT NULL DEFAULT '',
    resource_type                                 integer NOT NULL,
    resource_type_id                              text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    item_code                                     text NOT NULL DEFAULT '',
    item_name                                     text NOT NULL DEFAULT '',
    characteristic_id                             text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    serial_number_id                              text,
    source_dept_id                                text,
    purpose_id                                    text,
    is_used                                       boolean NOT NULL DEFAULT false,
    mrp_level                                     integer NOT NULL DEFAULT 0,
    mrp_number                                    integer NOT NULL DEFAULT 0,
    consolidation_split_id                        text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    erp_basis_1c_type                             integer NOT NULL DEFAULT 5,
    erp_basis_id                                  text,
    erp_basis2_1c_type                            integer NOT NULL DEFAULT 5,
    erp_basis2_id                                 text,
    bom_id                                        text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    route_id                                      text NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000',
    before_qty                                    bigint NOT NULL,
    reserved_qty                                  bigint NOT NULL,
    after_qty                                     bigint NOT NULL,
    tech_losses_qty                               bigint NOT NULL DEFAULT 0,
    delivery_date                                 timestamp without time zone,
    begin_date                                    timestamp without time zone,
    end_date                                      timestamp without time zone,
    added_sec                                     integer,
    early_start                                   timestamp without time zone,
    early_manufacturing_start                     timestamp without time zone,
    early_start_proximity_indicator               integer NOT NULL DEFAULT 0,
    early_manufacturing_start_proximity_indicator integer NOT NULL DEFAULT 0,
    begin_date_proximity_indicator                integer NOT NULL DEFAULT 0,
    duration_days                                 integer NOT NULL DEFAULT 0,
    time_buffer_days                              integer NOT NULL DEFAULT 0,
    current_plan_worktime                         bigint NOT NULL DEFAULT 0,
    current_complete_percent                      bigint NOT NULL DEFAULT 0,
    dept_id                                       text NOT NULL,
    scheme_id                                     text,
    is_incorrect                                  boolean NOT NULL DEFAULT false,
    batch_id                                      text,  -- the current batch the resource stands for
    duration_secs                                 integer NOT NULL DEFAULT 0,
    time_buffer_secs                              integer NOT NULL DEFAULT 0,
    total_duration_secs                           integer NOT NULL DEFAULT 0,
    total_duration_manufacturing_secs             integer NOT NULL DEFAULT 0,
    total_time_buffer_secs                        integer,
    total_time_manufacturing_buffer_secs          integer NOT NULL DEFAULT 0,
    current_fact_worktime                         bigint NOT NULL DEFAULT 0
);
CREATE INDEX resources_plan_section_idx ON resources (plan_id, section_id);

------------------------------------------------------------------------
-- Result tables (sections 2 and 3; the message tables section 1)
------------------------------------------------------------------------

CREATE TABLE requirements (
    plan_id                                       text NOT NULL,
    section_id                                    text NOT NULL,
    requirement_id                                integer NOT NULL,
    item_id                                       text NOT NULL,
    item_code                                     text NOT NULL,
    characteristic_id                             text NOT NULL,
    required_date                                 timestamp without time zone NOT NULL,
    early_start                                   timestamp without time zone,
    early_manufacturing_start                     timestamp without time zone,
    total_duration_days                           integer NOT NULL,
    total_duration_manufacturing_days             integer NOT NULL,
    total_time_buffer_days                        integer NOT NULL,
    total_time_manufacturing_buffer_days          integer NOT NULL,
    early_start_proximity_indicator               integer NOT NULL,
    early_manufacturing_start_proximity_indicator integer NOT NULL,
    required_date_proximity_indicator             integer NOT NULL,
    ordered_qty                                   bigint NOT NULL,
    required_qty                                  bigint NOT NULL,
    reserved_qty_stock                            bigint NOT NULL,
    reserved_qty_in_work                          bigint NOT NULL,
    problem_qty                                   bigint NOT NULL,
    deficit_qty                                   bigint NOT NULL,
    shortage_qty                                  bigint NOT NULL,
    norm                                          bigint NOT NULL,
    norm_base                                     integer NOT NULL,
    basis_type                                    integer NOT NULL,  -- 1 build, 2 resource
    basis_id                                      integer NOT NULL,
    basis_build_id                                integer,
    basis_resource_id                             integer,
    mrp_level                                     integer,
    mrp_number                                    integer,
    is_incorrect                                  boolean NOT NULL,
    consolidation_split_id                        text NOT NULL,
    scheme_id                                     text NOT NULL,
    erp_basis_1c_type                             integer NOT NULL,
    erp_basis_id                                  text NOT NULL,
    erp_basis2_1c_type                            integer NOT NULL,
    erp_basis2_id                                 text NOT NULL,
    accum_plan_worktime                           bigint NOT NULL,
    accum_plan_order_worktime                     bigint NOT NULL,
    accum_stock_worktime                          bigint NOT NULL,
    accum_stock_order_worktime                    bigint NOT NULL,
    accum_complete_percent                        bigint NOT NULL,
    accum_with_stock_complete_percent             bigint NOT NULL,
    accum_order_complete_percent                  bigint NOT NULL,
    accum_with_stock_order_complete_percent       bigint NOT NULL,
    dept_id                                       text NOT NULL,
    total_duration_secs                           integer NOT NULL,
    total_duration_manufacturing_secs             integer NOT NULL,
    total_time_buffer_secs                        integer NOT NULL,
    total_time_manufacturing_buffer_secs          integer NOT NULL,
    accum_fact_worktime                           bigint NOT NULL,
    accum_norm_worktime                           bigint NOT NULL,
    accum_fact_order_worktime                     bigint NOT NULL,
    norm_complete_percent                         bigint NOT NULL
);
CREATE INDEX requirements_plan_section_idx ON requirements (plan_id, section_id);

CREATE TABLE reserves (
    plan_id                   text NOT NULL,
    section_id                text NOT NULL,
    reserve_id                integer NOT NULL,
    requirement_id            integer NOT NULL,
    requirement_piece_id      integer NOT NULL,
    resource_id               integer NOT NULL,
    resource_piece_id         integer NOT NULL,
    build_id                  integer NOT NULL,
    scheme_id                 text NOT NULL,
    requirement_qty           bigint NOT NULL,
    resource_qty              bigint NOT NULL,
    is_secondary              boolean NOT NULL,
    base_req_id               integer,
    shortage_before_qty       bigint NOT NULL,
    shortage_after_qty        bigint NOT NULL,
    total_shortage_before_qty bigint NOT NULL,
    total_shortage_after_qty  bigint NOT NULL,
    resource_before_qty       bigint NOT NULL,
    resource_after_qty        bigint NOT NULL,
    resource_growth_qty       bigint NOT NULL,
    tech_losses_qty           bigint NOT NULL,
    tech_losses_percent       integer NOT NULL,
    stock_qty                 bigint NOT NULL,
    current_purchase_qty      bigint NOT NULL,
    current_batch_qty         bigint NOT NULL,
    new_purchase_qty          bigint NOT NULL,
    new_batch_qty             bigint NOT NULL
);
CREATE INDEX reserves_plan_section_idx ON reserves (plan_id, section_id);

CREATE TABLE requirement_pieces (
    plan_id                 text NOT NULL,
    section_id              text NOT NULL,
    requirement_piece_id    integer NOT NULL,
    requirement_id          integer NOT NULL,
    build_id                integer NOT NULL,
    ordered_qty             bigint NOT NULL,
    required_qty            bigint NOT NULL,
    build_type_id           text NOT NULL,
    basis_resource_id       integer NOT NULL,
    basis_resource_piece_id integer NOT NULL,
    mrp_level               integer NOT NULL,
    piece_percent           bigint,
    accum_plan_worktime     bigint NOT NULL,
    accum_fact_worktime     bigint NOT NULL,
    accum_stock_worktime    bigint NOT NULL
);
CREATE INDEX requirement_pieces_plan_section_idx ON requirement_pieces (plan_id, section_id);

CREATE TABLE resource_pieces (
    plan_id               text NOT NULL,
    section_id            text NOT NULL,
    resource_piece_id     integer NOT NULL,
    resource_id           integer NOT NULL,
    build_id              integer NOT NULL,
    qty                   bigint NOT NULL,
    resource_type_id      text NOT NULL,
    build_type_id         text NOT NULL,
    mrp_level             integer NOT NULL,
    piece_percent         bigint,
    current_plan_worktime bigint NOT NULL,
    current_fact_worktime bigint NOT NULL,
    current_stock_worktime bigint NOT NULL,
    qty_stock             bigint NOT NULL,
    qty_current_purchase  bigint NOT NULL,
    qty_current_batch     bigint NOT NULL,
    qty_new_purchase      bigint NOT NULL,
    qty_new_batch         bigint NOT NULL
);
CREATE INDEX resource_pieces_plan_section_idx ON resource_pieces (plan_id, section_id);

CREATE TABLE build_tree_nodes (
    plan_id               text NOT NULL,
    section_id            text NOT NULL,
    build_id              integer NOT NULL,
    node_id               integer NOT NULL,
    parent_node_id        integer NOT NULL,
    item_id               text NOT NULL,
    characteristic_id     text NOT NULL,
    norm                  bigint NOT NULL,
    norm_base             integer NOT NULL,
    ordered_qty           bigint NOT NULL,
    required_qty          bigint NOT NULL,
    bom_id                text NOT NULL,
    route_id              text NOT NULL,
    current_norm_worktime bigint NOT NULL,
    accum_norm_worktime   bigint NOT NULL,
    hierarchy_code        text NOT NULL,  -- "004", "004.001", ...
    level                 integer NOT NULL,
    line_number           integer NOT NULL,
    is_incorrect          boolean NOT NULL,
    root_node_id          integer NOT NULL
);
CREATE INDEX build_tree_nodes_plan_section_idx ON build_tree_nodes (plan_id, section_id);

CREATE TABLE resource_operations (
    plan_id               text NOT NULL,
    section_id            text NOT NULL,
    resource_operation_id integer NOT NULL,
    resource_id           integer NOT NULL,
    line_number           integer NOT NULL,
    wcg_id                text NOT NULL,
    begin_date            timestamp without time zone NOT NULL,
    end_date              timestamp without time zone NOT NULL,
    added_sec             integer NOT NULL,
    duration_secs         integer NOT NULL,
    operation_number      text NOT NULL,
    operation_type_id     text NOT NULL,
    plan_worktime         bigint NOT NULL,
    fact_worktime         bigint NOT NULL,
    norm_item_worktime    bigint NOT NULL,
    norm_base_worktime    integer NOT NULL,
    remain_worktime       bigint NOT NULL,
    tech_operation_id     text NOT NULL,
    batch_operation_id    text NOT NULL,
    plan_qty              bigint NOT NULL,
    fact_qty              bigint NOT NULL,
    remain_qty            bigint NOT NULL,
    defect_qty            bigint NOT NULL,
    complete_percent      bigint NOT NULL
);
CREATE INDEX resource_operations_plan_section_idx ON resource_operations (plan_id, section_id);

CREATE TABLE wcg_operation_workload (
    plan_id               text NOT NULL,
    section_id            text NOT NULL,
    line_number           integer NOT NULL,
    resource_id           integer NOT NULL,
    resource_operation_id integer NOT NULL,
    operation_number      text NOT NULL,
    date                  timestamp without time zone NOT NULL,
    workload              bigint NOT NULL
);
CREATE INDEX wcg_operation_workload_plan_section_idx ON wcg_operation_workload (plan_id, section_id);

CREATE TABLE wcg_workload (
    plan_id            text NOT NULL,
    section_id         text NOT NULL,
    line_number        integer NOT NULL,
    wcg_id             text NOT NULL,
    wcg_code           text NOT NULL,
    wcg_name           text NOT NULL,
    date               timestamp without time zone NOT NULL,
    capacity           bigint NOT NULL,
    workload           bigint NOT NULL,
    remaining_capacity bigint NOT NULL
);
CREATE INDEX wcg_workload_plan_section_idx ON wcg_workload (plan_id, section_id);

CREATE TABLE wcg_workload_matrix (
    plan_id      text NOT NULL,
    section_id   text NOT NULL,
    line_number  integer NOT NULL,
    wcg_id       text NOT NULL,
    wcg_code     text NOT NULL,
    wcg_name     text NOT NULL,
    date         timestamp without time zone NOT NULL,
    capacity     bigint NOT NULL,
    mrp_workload bigint NOT NULL,
    aps_workload bigint NOT NULL,
    used_in_mrp  boolean NOT NULL,
    used_in_aps  boolean NOT NULL
);
CREATE INDEX wcg_workload_matrix_plan_section_idx ON wcg_workload_matrix (plan_id, section_id);

-- Up to four objects per message, each an object-type code and a text.
CREATE TABLE messages (
    plan_id         text NOT NULL,
    section_id      text NOT NULL,
    message_id      integer NOT NULL,
    message_type_id integer NOT NULL,
    date            timestamp without time zone NOT NULL,
    object_type1    integer,
    object_id1      text NOT NULL,
    object_type2    integer,
    object_id2      text NOT NULL,
    object_type3    integer,
    object_id3      text NOT NULL,
    object_type4    integer,
    object_id4      text NOT NULL,
    item_id         text NOT NULL,
    bom_id          text NOT NULL
);
CREATE INDEX messages_plan_section_idx ON messages (plan_id, section_id);

CREATE TABLE message_references (
    plan_id              text NOT NULL,
    section_id           text NOT NULL,
    message_reference_id integer NOT NULL,
    message_id           integer NOT NULL,
    item_id              text NOT NULL
);
CREATE INDEX message_references_plan_section_idx ON message_references (plan_id, section_id);

-- The fixed table of message types, rewritten whole; no plan, no section.
CREATE TABLE message_types (
    message_type_id integer NOT NULL,
    severity        integer NOT NULL,
    name            text NOT NULL,
    description     text NOT NULL
);

COMMIT;
