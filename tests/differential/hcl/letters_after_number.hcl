a = 12ab
