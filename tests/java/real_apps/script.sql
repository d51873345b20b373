create table t(a int primary key, b varchar(10));
insert into t values (2, 'two'), (1, 'one');
select b, a * 10 from t order by a;
select h2version();
script nodata nopasswords nosettings to 'dump.sql';
select count(*) from t where b like 'o%';
