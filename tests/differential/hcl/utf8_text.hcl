s = "naïve € 😀"
