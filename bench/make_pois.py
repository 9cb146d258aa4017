#!/usr/bin/env python3
"""Writes N pubs spread over Great Britain as a MapSource text file, the input
from which the benchmarks make their .ov2, .mxf and .asc files.

Usage: bench/make_pois.py N OUTPUT.txt
"""
import sys

names = ["The Red Lion", "The Crown", "The Royal Oak", "The White Hart", "The Plough", "The Swan", "The Bell"]
towns = ["Amesbury", "Banbury", "Chester", "Durham", "Ely", "Frome", "Grantham", "Hexham", "Ipswich"]
n = int(sys.argv[1])
with open(sys.argv[2], "w", newline="") as f:
    f.write("Grid\tLat/Lon hddd.ddddd\r\nDatum\tWGS 84\r\n\r\n")
    f.write("Header\tName\tDescription\tType\tPosition\tAltitude\tDepth\tProximity\tDisplay Mode\tColor\tSymbol\r\n\r\n")
    for i in range(n):
        lat = 50.1 + 8.4 * ((i * 7919) % n) / n
        lon = -5.6 + 7.3 * ((i * 104729) % n) / n
        f.write(f"Waypoint\tPUB{i:07d}\t{names[i % 7]} {towns[i % 9]}\t\tN{lat:.5f} {'W' if lon < 0 else 'E'}{abs(lon):.5f}"
                f"\t{i % 300} m\t\t0 m\tSymbol & Name\tUnknown\tBar\r\n")
