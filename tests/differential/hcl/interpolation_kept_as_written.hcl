s = "${var.x}-${lookup(var.m, "k")}"
