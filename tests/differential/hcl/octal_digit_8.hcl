service = 08
