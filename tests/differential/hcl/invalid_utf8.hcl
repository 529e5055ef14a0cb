service = "café"
