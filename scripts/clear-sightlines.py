#!/usr/bin/env python3
# scripts/clear-sightlines.py LEVEL.json...: keeps the rail's view clear in
# level files. Tall scenery boxes (children of "Scenery", except the ground
# and roads) are pushed, a quarter metre at a time, out of a 3.2 m corridor
# around the rail's curve, off the enemies, props and walk targets, and out
# of the sight lines from the rail to each enemy within 22 m of it. Scenery
# carries no colliders, so the moves change what the player sees, never how
# the level plays; run `railshot check-levels` afterwards all the same.
# Prints each box it moved; rewrites the files in place.
import json
import math
import sys

CLEAR, POINT, SIGHT = 3.2, 1.0, 0.4


def catmull(pts, n=40):
    """The rail's curve in the ground plane, sampled (x, z)."""
    out = []
    P = [pts[0]] + pts + [pts[-1]]
    for i in range(1, len(P) - 2):
        p0, p1, p2, p3 = P[i - 1], P[i], P[i + 1], P[i + 2]
        for k in range(n):
            t = k / n
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in (0, 2)))
    out.append((pts[-1][0], pts[-1][2]))
    return out


def rect_dist(px, pz, cx, cz, hx, hz, yaw):
    """Distance in the ground plane from a point to a box turned by yaw degrees."""
    a = math.radians(yaw)
    dx, dz = px - cx, pz - cz
    lx = dx * math.cos(a) - dz * math.sin(a)
    lz = dx * math.sin(a) + dz * math.cos(a)
    return math.hypot(max(abs(lx) - hx, 0), max(abs(lz) - hz, 0))
def gameplay(kids):
    pts=[]; enemies=[]
    def walk(o, base, top):
        p=o.get('position',[0,0,0]); w=[base[0]+p[0], base[1]+p[1], base[2]+p[2]]
        pts.append(w)
        if top=='Packs' and base!=[0,0,0] and o.get('template','').startswith('enemies/') or (top=='Packs' and 'Enemy' in (o.get('name') or '')):
            enemies.append(w)
        for c in o.get('children',[]): walk(c,w,top)
    for c in kids:
        if c['name'] in ('Packs','Props','WalkTargets'): walk(c,[0,0,0],c['name'])
    return pts, enemies
def seg_points(a,b,n=24):
    return [(a[0]+(b[0]-a[0])*k/n, a[1]+(b[1]-a[1])*k/n) for k in range(1,n)]
for fn in sys.argv[1:]:
    d=json.load(open(fn)); kids=d['root']['children']
    line=catmull(next(c for c in kids if c['name']=='Path')['components'][0]['points'])
    pts, enemies = gameplay(kids)
    sights=[]
    for e in enemies:
        near=[q for q in line if math.hypot(q[0]-e[0],q[1]-e[2]) < 22]
        for q in near[::3]: sights.extend(seg_points(q,(e[0],e[2])))
    scen=next(c for c in kids if c['name']=='Scenery')
    for o in scen['children']:
        if o['name'].startswith(('Ground','Road')): continue
        s=o.get('scale',[1,1,1]); p=o.get('position',[0,0,0]); yaw=(o.get('rotation') or [0,0,0])[1]
        tall = not (s[1] < 1.2 and p[1]+s[1]/2 < 1.2)
        steps=0
        for it in range(400):
            rd=lambda x,z: rect_dist(x,z,p[0],p[2],s[0]/2,s[2]/2,yaw)
            dp=min((rd(x,z),x,z) for x,z in line)
            dq=min((rd(w[0],w[2]),w[0],w[2]) for w in pts)
            ds=min(((rd(x,z),x,z) for x,z in sights), default=(99,0,0))
            if tall and dp[0] < CLEAR: src_=dp
            elif dq[0] < POINT: src_=dq
            elif tall and ds[0] < SIGHT: src_=ds
            else: break
            dx,dz=p[0]-src_[1],p[2]-src_[2]; L=math.hypot(dx,dz) or 1
            p[0]+=dx/L*0.25; p[2]+=dz/L*0.25; steps+=1
        if steps:
            p[0]=round(p[0],3); p[2]=round(p[2],3); o['position']=p
            print(fn.split('/')[-1], o['name'], p[0], p[2], 'moved', steps*0.25, 'ok' if it<399 else 'STUCK')
    json.dump(d, open(fn,'w'), indent=1); open(fn,'a').write('\n')
