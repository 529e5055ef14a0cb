# service settings
debug   = true
service = "gateway"
workdir = "C:\\Trellium\\data"
retries = 3
ratio   = 0.75
limit   = 1e6
mask    = 0xFF
ports   = [80, 443,]
