data ds1;
infile "@CSV@" dsd;
input
     name$:12.
     n:best32.
     x:best32.
;
run;
