-- The stations (IATA airport codes) whose departing legs each branch supplies: an airline's
-- schedule names stations, not branches, and the import finds a leg's branch through them.
-- A station is supplied by one branch only, so that each leg of a schedule has one branch.
CREATE TABLE FILIALBASE (
    CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),
    SGBASE VARCHAR(5) NOT NULL,
    PRIMARY KEY (CDFILIAL, SGBASE)
);

CREATE UNIQUE INDEX IXFILIALBASESGBASE ON FILIALBASE (SGBASE);

-- Stations a branch supplied before this table existed: the bases of its legs.
INSERT INTO FILIALBASE (CDFILIAL, SGBASE) SELECT CDFILIAL, MIN(SGBASE) FROM TRECHO GROUP BY CDFILIAL;
