s = "a\ab\bf\fn\nr\rt\tv\v q\" b\\"
