<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Companion</name>
    <message>
        <source>The suite&apos;s forms are not part of this program.</source>
        <translation>Les formulaires de la suite ne font pas partie de ce programme.</translation>
    </message>
    <message>
        <source>The file name is too long:
%1</source>
        <translation>Le nom du fichier est trop long :
%1</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>&amp;Data source:</source>
        <translation>Source de &amp;données :</translation>
    </message>
    <message>
        <source>&amp;User:</source>
        <translation>&amp;Utilisateur :</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>Mot de &amp;passe :</translation>
    </message>
    <message>
        <source>&amp;Login:</source>
        <translation>&amp;Identifiant :</translation>
    </message>
    <message>
        <source>The suite&apos;s screens are not part of this program.</source>
        <translation>Les écrans de la suite ne font pas partie de ce programme.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Fi&amp;nd what:</source>
        <translation>&amp;Rechercher :</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>Vers le &amp;haut</translation>
    </message>
    <message>
        <source>&amp;Down</source>
        <translation>Vers le &amp;bas</translation>
    </message>
    <message>
        <source>&amp;Ignore case</source>
        <translation>&amp;Ignorer la casse</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>&amp;Suivant</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not found.</source>
        <translation>« %1 » est introuvable.</translation>
    </message>
    <message>
        <source>About skedra</source>
        <translation>À propos de skedra</translation>
    </message>
    <message>
        <source>skedra

The Gantt-chart viewer of the manufacturing scheduling suite.</source>
        <translation>skedra

Le visualiseur de diagrammes de Gantt de la suite d&apos;ordonnancement de la production.</translation>
    </message>
    <message>
        <source>Charts (*.gna);;All files (*)</source>
        <translation>Diagrammes (*.gna);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>&amp;Title:</source>
        <translation>&amp;Titre :</translation>
    </message>
    <message>
        <source>Compare Date</source>
        <translation>Date de comparaison</translation>
    </message>
    <message>
        <source>Due</source>
        <translation>Échéance</translation>
    </message>
    <message>
        <source>Planned</source>
        <translation>Planifiée</translation>
    </message>
    <message>
        <source>Leveled</source>
        <translation>Nivelée</translation>
    </message>
    <message>
        <source>Calculated</source>
        <translation>Calculée</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Secours</translation>
    </message>
    <message>
        <source>Begin</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Compare &amp;with:</source>
        <translation>Comparer a&amp;vec :</translation>
    </message>
    <message>
        <source>&amp;Compare:</source>
        <translation>&amp;Comparer :</translation>
    </message>
    <message>
        <source>Show &amp;earlier blocks</source>
        <translation>Afficher les blocs en &amp;avance</translation>
    </message>
    <message>
        <source>Show &amp;later blocks</source>
        <translation>Afficher les blocs en &amp;retard</translation>
    </message>
    <message>
        <source>Lateness &amp;increase</source>
        <translation>A&amp;ugmentation du retard</translation>
    </message>
    <message>
        <source>Machine</source>
        <translation>Machine</translation>
    </message>
    <message>
        <source>Employee</source>
        <translation>Employé</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Outil</translation>
    </message>
    <message>
        <source>Predecessor</source>
        <translation>Prédécesseur</translation>
    </message>
    <message>
        <source>Subassembly</source>
        <translation>Sous-ensemble</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Attente</translation>
    </message>
    <message>
        <source>Raw material</source>
        <translation>Matière première</translation>
    </message>
    <message>
        <source>Perishability between operations</source>
        <translation>Péremption entre opérations</translation>
    </message>
    <message>
        <source>Perishability within operations</source>
        <translation>Péremption dans les opérations</translation>
    </message>
    <message>
        <source>Fixed buffer</source>
        <translation>Tampon fixe</translation>
    </message>
    <message>
        <source>Dynamic buffer</source>
        <translation>Tampon dynamique</translation>
    </message>
    <message>
        <source>Transfer time</source>
        <translation>Temps de transfert</translation>
    </message>
    <message>
        <source>Schedule Constraints</source>
        <translation>Contraintes d&apos;ordonnancement</translation>
    </message>
    <message>
        <source>Constraint types</source>
        <translation>Types de contraintes</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Première</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Dernière</translation>
    </message>
    <message>
        <source>Longest</source>
        <translation>La plus longue</translation>
    </message>
    <message>
        <source>&amp;Constraint shown:</source>
        <translation>&amp;Contrainte affichée :</translation>
    </message>
    <message>
        <source>Show the constraints of the &amp;selected blocks</source>
        <translation>Afficher les contraintes des blocs &amp;sélectionnés</translation>
    </message>
    <message>
        <source>Show the constraint &amp;texts</source>
        <translation>Afficher les &amp;textes des contraintes</translation>
    </message>
    <message>
        <source>Sequences</source>
        <translation>Séquences</translation>
    </message>
    <message>
        <source>&amp;One sequence key for all the selected blocks</source>
        <translation>&amp;Une clé de séquence pour tous les blocs sélectionnés</translation>
    </message>
    <message>
        <source>One sequence key for &amp;each block</source>
        <translation>Une clé de séquence pour &amp;chaque bloc</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Manufacturing order</source>
        <translation>Ordre de fabrication</translation>
    </message>
    <message>
        <source>Manufacturing order step</source>
        <translation>Étape d&apos;ordre de fabrication</translation>
    </message>
    <message>
        <source>Historical work team</source>
        <translation>Équipe historique</translation>
    </message>
    <message>
        <source>Scheduled work team</source>
        <translation>Équipe planifiée</translation>
    </message>
    <message>
        <source>Leveled work team</source>
        <translation>Équipe nivelée</translation>
    </message>
</context>
</TS>
