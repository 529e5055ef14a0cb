s = "text"
e = ""
t = "tab	here"
