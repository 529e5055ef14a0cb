a = yes
