s = "ab"
